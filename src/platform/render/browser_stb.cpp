// Debian's libstb holds the compiled stb functions for the desktop; the browser build compiles its own.
// The browser build only (the web preset); empty in the desktop build.
#ifdef __EMSCRIPTEN__

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#endif  // __EMSCRIPTEN__
