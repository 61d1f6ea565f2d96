#include "view/Roof.h"

#include "platform/physics/collider.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(Roof) { return describe<Roof>("Roof").field("mainCamera", &Roof::mainCamera); }

void Roof::onStart() { posY = object().position().y + kLift; }

void Roof::onZoneEntered(Collider& other) {
  if (other.object().compareTag("Player") && !trigger) trigger = true;
}

void Roof::onZoneExited(Collider& other) {
  // The first part of the ragdoll to leave lowers the roof, even while others are still inside.
  if (other.object().compareTag("Player") && trigger) trigger = false;
}

void Roof::onPhysicsStep() {
  const float goal = trigger ? posY : posY - kLift;
  Vec3 p = object().position();
  p.y += (goal - p.y) * kFraction;
  object().setPosition(p);
}

}  // namespace heist
