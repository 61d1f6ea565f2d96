/*
 * Each physics step moves the item, shrinks it, then tests its size; without a target it does none
 * of these and stays.
 */
#include "view/moneygoing.h"

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(moneygoing) {
  return std::move(describe<moneygoing>("moneygoing").field("moneyobjcam", &moneygoing::moneyobjcam));
}

void moneygoing::onPhysicsStep() {
  GameObject* target = moneyobjcam.get();
  GameObject& o = object();
  if (target == nullptr || o.destroyed()) return;

  const Vec3 from = o.position();
  const Vec3 d = target->position() - from;
  const float length = glm::length(d);
  o.setPosition(length <= kMaxMove || length == 0.0f ? target->position() : from + d / length * kMaxMove);

  o.setLocalScale(o.localScale() * kShrink);

  // Size alone decides, arrived or not: from a scale x of 1 this holds on step 59, after at most
  // 2.95 units of flight.
  if (o.localScale().x <= kRemoveAtScale) scene().destroy(o);
}

}  // namespace heist
