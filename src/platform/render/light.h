// The sun: one directional light for the scene, with or without shadows. On a scene object.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace heist {

class Light : public Component {
  HEIST_COMPONENT(Light)
 public:
  Vec3 direction{-0.3f, -1.0f, 0.4f};  // the way the light travels, world space (need not be unit length)
  Vec4 colour{1.0f, 0.96f, 0.9f, 1.0f};
  float intensity = 1.0f;
  bool shadows = true;
  Vec4 ambient{0.45f, 0.5f, 0.6f, 1.0f};  // light from the sky on every surface
  bool enabled = true;

  // The first enabled light on an active object, or null.
  static Light* sun(const Scene& scene);
};

}  // namespace heist
