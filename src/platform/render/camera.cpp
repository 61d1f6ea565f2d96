/*
 * Finds the scene's active camera and computes its view and projection matrices. Nothing is
 * cached: each call reads the object's pose and the fields as they are at that moment.
 */
#include "platform/render/camera.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

// The angle stops short of 180 degrees, where the tangent of its half has no finite value.
HEIST_REGISTER(Camera) {
  return std::move(describe<Camera>("Camera")
                       .field("fieldOfView", &Camera::fieldOfView)
                       .above(0)
                       .atMost(179)
                       .unit("degrees")
                       .field("nearClip", &Camera::nearClip)
                       .above(0)
                       .unit("units")
                       .field("farClip", &Camera::farClip)
                       .above(0)
                       .unit("units")
                       .field("background", &Camera::background)
                       .field("enabled", &Camera::enabled));
}

Camera* Camera::main(const Scene& scene) {
  for (Camera* c : scene.findAll<Camera>())
    if (c->enabled && c->object().activeInHierarchy()) return c;
  return nullptr;
}

Mat4 Camera::view() const {
  const GameObject& o = object();
  Vec3 eye = o.position();
  // Left-handed: looking along +z, world +x is on the right of the screen (dragging right moves right).
  return glm::lookAtLH(eye, eye + o.forward(), o.up());
}

// The aspect is width over height and must not be zero, and the two clip distances must differ,
// since the matrix divides by both. At 60 degrees, 10 units away, the view is about 11.5 units
// high.
Mat4 Camera::projection(float aspect) const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

}  // namespace heist
