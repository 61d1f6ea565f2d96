#include "platform/window/scene_picture.h"

#include "platform/input/pointer.h"
#include "platform/render/debug_draw.h"
#include "platform/scene/services.h"

namespace heist {

gl::FrameStats drawScenePicture(gl::Renderer& renderer, Scene& scene, int width, int height,
                                const PointerDevice& pointer, const Services& services) {
  gl::RenderOptions options;
  options.pointer = &pointer;
  options.ads = services.ads;
  options.input = services.input;
  DebugDraw debug;
  if (services.debugDraw) {
    debug.collect(scene);
    options.debug = &debug;
  }
  return renderer.draw(scene, width, height, options);
}

}  // namespace heist
