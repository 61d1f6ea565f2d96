// Sanitizer builds only: the leak checker and the system's graphics libraries. Mesa (llvmpipe's compiled
// shaders, its tables) and Xlib keep allocations until the process ends, and SDL unloads them when the
// video system closes, so they would show as leaks of "unknown modules" in every run that opened a
// window. They are kept loaded (so reports can name them) and their own allocations are left out of the
// report; anything of the game's is still reported.
#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>
#include <initializer_list>

namespace {

struct KeepGraphicsLibrariesLoaded {
  KeepGraphicsLibrariesLoaded() {
    for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0", "libX11.so.6", "libxcb.so.1",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"})
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
} keepGraphicsLibrariesLoaded;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\n"
         "leak:libGLX_mesa\n"
         "leak:swrast_dri\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libglapi\n"
         "leak:libdrm\n"
         "leak:libX11\n"
         "leak:libxcb\n"
         "leak:libdbus\n";
}

#endif
