// A window's picture of the scene, the same on the desktop and in a browser page: the renderer draws the
// world and interface with the pointer's joystick, the ads the screen shows, a scripted drag's joystick
// and, when the tools ask for them, the debug lines. Free function; the window owns the renderer.
#pragma once

#include "platform/render/gl/renderer.h"

namespace heist {

class PointerDevice;
class Scene;
struct Services;

// Draws into the framebuffer bound now, `width` x `height` pixels.
gl::FrameStats drawScenePicture(gl::Renderer& renderer, Scene& scene, int width, int height,
                                const PointerDevice& pointer, const Services& services);

}  // namespace heist
