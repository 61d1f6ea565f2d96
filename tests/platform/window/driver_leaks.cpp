// The leak checker and the GL driver: Mesa's llvmpipe keeps compiled shaders and its own tables until the
// process ends, and SDL unloads the driver when the last window closes, so those allocations show as leaks
// of "unknown modules". The driver's libraries are kept loaded for the whole run (so the reports name them)
// and their allocations are left out of the leak report; anything of the game's own is still reported.
#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepDriverLoaded {
  KeepDriverLoaded() {
    for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"})
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
} keepDriverLoaded;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\n"
         "leak:libGLX_mesa\n"
         "leak:swrast_dri\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libglapi\n"
         "leak:libdrm\n";
}
