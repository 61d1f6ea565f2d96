/*
 * Caches the item's rigid body at start; when something enters the zone, it gathers flags from
 * both objects and lets hands::proximityGrab decide before asking the entering hand for a joint.
 */
#include "hands/HandHelper.h"

#include "hands/HandController.h"
#include "hands/HandRules.h"
#include "hands/ObjectsInfo.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"

namespace heist {

void HandHelper::onStart() { body = object().get<RigidBody>(); }

void HandHelper::onZoneEntered(Collider& other) {
  // Without an ObjectsInfo both flags are passed as true, so the tags and the hand's state decide.
  ObjectsInfo* info = object().get<ObjectsInfo>();
  HandController* hand = other.object().get<HandController>();
  bool grab = hands::proximityGrab(info != nullptr, info ? info->isUsable : true, info ? info->isInteractable : true,
                                   object().compareTag("Object1"), other.object().compareTag("Hand"), hand != nullptr,
                                   hand ? hand->hasJoint : false);
  if (!grab) return;
  // A true answer already implies a non-null hand, so only the body is checked.
  if (RigidBody* b = body.get()) hand->CreateSpringJoint(*b, true);
}

TypeInfo HandHelper::describeType() {
  return std::move(describe<HandHelper>("HandHelper").field("body", &HandHelper::body));
}

HEIST_REGISTER(HandHelper) { return HandHelper::describeType(); }

}  // namespace heist
