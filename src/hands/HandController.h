// A hand of the robber: grabs loot by contact while reaching, holds it on a spring joint, lets go when
// the finger lifts or the joint breaks, and re-arms after a second. On each hand object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class APRController;
class RigidBody;

class HandController : public Behaviour {
  HEIST_COMPONENT(HandController)
 public:
  Ref<APRController> APR_Player;
  // Holding something through the joint this hand made.
  bool hasJoint = false;
  // The second after a release is over: the hand may grab by contact.
  bool hasWaitedAfterThrow = true;

  void CreateSpringJoint(RigidBody& rig, bool help);
  void BreakJoint();
};

}  // namespace heist
