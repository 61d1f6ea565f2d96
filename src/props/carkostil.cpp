#include "props/carkostil.h"

#include <cmath>

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(carkostil) { return describe<carkostil>("carkostil").field("player", &carkostil::player); }

void carkostil::onPhysicsStep() {
  GameObject* p = player.get();
  if (p == nullptr) return;
  // The heading: the player's turn about the vertical, read from where its forward points.
  const Vec3 forward = p->rotation() * Vec3(0.0f, 0.0f, 1.0f);
  const float heading = std::atan2(forward.x, forward.z);
  const Quat goal = glm::angleAxis(heading, Vec3(0.0f, 1.0f, 0.0f));

  GameObject& car = object();
  Quat q = car.rotation();
  // Normalised linear interpolation along the shorter way round (q and -q are the same turn).
  const Quat to = glm::dot(q, goal) < 0.0f ? -goal : goal;
  Quat blended = q * (1.0f - kTurnFraction) + to * kTurnFraction;
  car.setRotation(normalisedOrIdentity(blended));
}

}  // namespace heist
