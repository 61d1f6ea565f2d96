#include "view/arrowfollower.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(arrowfollower) { return describe<arrowfollower>("arrowfollower"); }

void arrowfollower::onPhysicsStep() {
  GameObject& o = object();
  GameObject* parent = o.parent();
  if (parent == nullptr) return;
  const Quat heading = glm::angleAxis(glm::radians(kHeadingDegrees), Vec3(0.0f, 1.0f, 0.0f));
  // The parent's up is a unit vector: one unit above it on its own axis, following it as it tilts.
  o.setPositionAndRotation(parent->position() + parent->up(), heading);
}

}  // namespace heist
