// The robber: an active ragdoll of thirteen driven parts that stands, walks, reaches, jumps and punches
// only through joint drives and pushes. One per player rig; it owns all of the character's state.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/physics/driven_joint.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"
#include "player/RagdollState.h"

namespace heist {

class HandController;
class RigidBody;
class AudioSource;
class UIRect;
class GameObject;
class Main;

// The flags and timers of the record (useControls, KnockedOut, ReachingRight, ReachingLeft, incar and the
// rest) live in RagdollState, so the rules can be run and tested without a scene.
class RagdollController : public Behaviour, public RagdollState {
  HEIST_COMPONENT(RagdollController)
 public:
  // The parts, in the order of the part array.
  Ref<GameObject> Root, Body, Head, UpperRightArm, LowerRightArm, UpperLeftArm, LowerLeftArm, UpperRightLeg,
      LowerRightLeg, UpperLeftLeg, LowerLeftLeg, RightFoot, LeftFoot;
  std::array<Ref<GameObject>, kPartCount> RagdollParts;
  // The hand bodies a punch pushes.
  Ref<RigidBody> RightHand, LeftHand;
  // Placed on the centre of mass every frame; read back by the next frame's balance.
  Ref<GameObject> COMP;
  Ref<HandController> GrabRight;
  Ref<HandController> GrabLeft;
  // Bodies taken over for a throw.
  Ref<RigidBody> GrabbedRight, GrabbedLeft;
  // The hips' body: the one steering moves.
  Ref<RigidBody> rb;
  // The joystick knob (kept for the scene; the offset is read from the input, where the knob's is kept).
  Ref<UIRect> handle;
  // Element 0 is the jump sound.
  std::vector<Ref<AudioSource>> sounds;
  // The cross over the vibration button, shown while vibration is off.
  Ref<GameObject> vibrocross;
  // The player has switched vibration off; one value for the whole process.
  static bool disablevibrate;

  DriveSettings BalanceOn{}, PoseOn{}, DriveOff{};
  Ref<DrivenJoint> partsJoint;

  void SwitchVibrate();
  void ActivateRagdoll();
  void DeactivateRagdoll();
  void OnFeetContact();
  void Jump2();
  void TimerOff();
  // Both hands let go at once (a level change).
  void DontHoldFuckingson();
  void WaitForTake();
  void PunchRight();
  void PunchLeft();

  // The keyboard key that jumps (Space on the robber's rig; empty: none). The on-screen jump control is
  // a button of the scene that calls Jump2.
  std::string jumpKey;

  // Where a fall puts the robber back: the point its feet stand on (the round's spawn; Main sets it
  // when a round starts, and until then it is where the robber stood when the scene began).
  Vec3 respawnAt{0.0f};
  // Puts the robber back at `respawnAt`, standing as it stood when the scene began, still and holding
  // nothing. Done by itself when the hips fall below `killHeight`.
  void PutBack();
  // Stands the robber on a point of the ground: the rig's root goes there and every part takes the place
  // and turn it had under the root when the scene began, at rest, the limbs' targets at rest and the
  // heading as it began; the controller's flags are those of a robber standing still.
  void StandAt(Vec3 ground);
  // Every part of the robber, hands included, stops moving (a robber placed somewhere arrives at rest).
  void StopMoving();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onPhysicsStep() override;
  void onDebugDraw(DebugDraw& draw) override;

  // For tests and tools: the part's joint and body.
  DrivenJoint* jointOf(int part) const { return joints_[part].get(); }
  RigidBody* bodyOf(int part) const;

 private:
  void InputControls();
  void GroundCheck();
  void Balance();
  void CenterOfMass();
  void Walking();
  void Posing();
  void setDrive(DrivenJoint* joint, const DriveSettings& d);
  Routine rightPunch();
  Routine leftPunch();

  // Each body of the rig (the parts and the hands) and its place and turn under the root when the scene
  // began: how the robber stands.
  struct Stance {
    Ref<GameObject> part;
    Vec3 position;
    Quat rotation;
  };
  std::vector<Stance> stance_;
  std::array<Ref<DrivenJoint>, kPartCount> joints_;
  std::array<Ref<RigidBody>, kPartCount> bodies_;
  Ref<Main> main_;
};

}  // namespace heist
