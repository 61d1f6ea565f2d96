/*
 * Resets the body's velocity each physics step toward the target's current position.
 */
#include "police/policemenForce.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(policemenForce) {
  return std::move(describe<policemenForce>("policemenForce").field("player", &policemenForce::player));
}

void policemenForce::onPhysicsStep() {
  GameObject* target = player.get();
  RigidBody* body = object().get<RigidBody>();
  if (target == nullptr || body == nullptr) return;
  Vec3 d = target->position() - object().position();
  float len = glm::length(d);
  // Within 0.00001 units the direction becomes zero, so the body stops and nothing is divided by
  // zero.
  Vec3 u = len > 0.00001f ? d / len : Vec3(0.0f);
  body->setVelocity(u * kSpeed);
}

}  // namespace heist
