// OpenGL entry points for the renderer. Mesa's libGL exports the core 3.3 functions directly, so no
// loader is needed; everything drawn stays within what OpenGL ES 3.0 offers.
#pragma once

#ifdef __EMSCRIPTEN__
// The browser build: WebGL 2, which is OpenGL ES 3.0.
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
