// How a window draws its picture of the scene, the same on the desktop and in a browser page: the
// renderer's options carry the pointer's joystick, the ads the screen shows, a scripted drag's joystick and,
// when the tools ask for them, the debug lines. Free function; the window owns the renderer and the lines.
#pragma once

#include "platform/render/gl/renderer.h"

namespace heist {

class DebugDraw;
class PointerDevice;
class Scene;
struct Services;

// The options for drawing `scene`; `debug` collects the debug lines when they are asked for, and must
// outlive the options.
gl::RenderOptions scenePictureOptions(Scene& scene, const PointerDevice& pointer, const Services& services,
                                      DebugDraw& debug);

}  // namespace heist
