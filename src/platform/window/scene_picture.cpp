/*
 * Gathers one frame's renderer options by pointing them at the caller's pointer device and
 * services; debug lines are collected from the scene only when the services ask for them.
 */
#include "platform/window/scene_picture.h"

#include "platform/input/pointer.h"
#include "platform/render/debug_draw.h"
#include "platform/scene/services.h"

namespace heist {

gl::RenderOptions scenePictureOptions(Scene& scene, const PointerDevice& pointer, const Services& services,
                                      DebugDraw& debug) {
  gl::RenderOptions options;
  options.pointer = &pointer;
  options.ads = services.ads;
  options.input = services.input;
  if (services.debugDraw) {
    debug.collect(scene);
    options.debug = &debug;
  }
  return options;
}

}  // namespace heist
