// The camera that shows the scene: a perspective view from its object's position along its forward
// (+z) direction. On the camera's object; the game has one (the follow camera drives it).
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace heist {

class Camera : public Component {
  HEIST_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // degrees, vertical
  float nearClip = 0.3f;      // units from the camera
  float farClip = 1000.0f;    // units from the camera
  Vec4 background{0.53f, 0.75f, 0.92f, 1.0f};
  bool enabled = true;

  // The first enabled camera on an active object, in creation order, or null.
  static Camera* main(const Scene& scene);
  // The one view and projection everything uses (drawing, taps, tests): left-handed, looking along the
  // object's forward with +x on the right of the screen and +y up; GL clip space (-1..1 depth).
  Mat4 view() const;
  Mat4 projection(float aspect) const;
};

}  // namespace heist
