/*
 * Places the object afresh each physics step; the offset is in world axes, so turning the target
 * does not swing it.
 */
#include "props/followtarget.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(followtarget) {
  return std::move(describe<followtarget>("followtarget")
                       .field("target", &followtarget::target)
                       .field("offset", &followtarget::offset));
}

void followtarget::onPhysicsStep() {
  if (GameObject* t = target.get()) object().setPosition(t->position() + offset);
}

}  // namespace heist
