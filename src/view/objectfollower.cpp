/*
 * Places the object at the target's position plus an offset that does not turn with the target;
 * without a target it stays put.
 */
#include "view/objectfollower.h"

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(objectfollower) {
  return std::move(describe<objectfollower>("objectfollower")
                       .field("target", &objectfollower::target)
                       .field("offset", &objectfollower::offset));
}

void objectfollower::onPhysicsStep() {
  if (GameObject* t = target.get()) object().setPosition(t->position() + offset);
}

}  // namespace heist
