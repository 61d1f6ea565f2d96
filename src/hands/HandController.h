// A hand of the robber: grabs loot by contact while reaching, holds it on a spring joint, lets go when
// the finger lifts or the joint breaks, and re-arms after a second. On each hand object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/fields.h"
#include "platform/scene/ref.h"

namespace heist {

class RagdollController;
class RigidBody;
class AudioSource;
class SpringJoint;

class HandController : public Behaviour {
  HEIST_COMPONENT(HandController)
 public:
  Ref<RagdollController> RagdollPlayer;
  // Holding something through the joint this hand made.
  bool hasJoint = false;
  // The second after a release is over: the hand may grab by contact.
  bool hasWaitedAfterThrow = true;
  // Kept for the scene; nothing plays it.
  Ref<AudioSource> sound;

  void CreateSpringJoint(RigidBody& rig, bool help);
  void BreakJoint();
  // The level-change let-go: the joint is removed at once (no break event follows), both flags clear.
  void dropJoint();
  // The grab joint while the hand holds, else none.
  SpringJoint* grabJoint() const;

  void onFrame() override;
  void onContact(const Contact& col) override;
  void onJointBroken(Joint& joint) override;

 private:
  bool CheckTrigger(const Contact& col);
  Routine rearm();
  Ref<SpringJoint> joint_;
};

// The hand and the robber's controller refer to each other. Naming a reference to a hand must not ask for
// the hand's description while the controller's is being built (that would recurse at start-up).
template <>
std::string FieldCodec<Ref<HandController>>::typeName();

}  // namespace heist
