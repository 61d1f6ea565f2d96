// The robber's controller state that is plain data: the steering, balance, gait and pose flags, the step
// timers and the rest targets. RagdollController derives from it; the rules in RagdollRules.h change only this.
#pragma once

#include <array>
#include <limits>

#include "platform/scene/math.h"

namespace heist {

// Indices of the thirteen parts of the rig, in the order of the part array.
enum RagdollPart : int {
  kRoot = 0,
  kBody,
  kHead,
  kUpperRightArm,
  kLowerRightArm,
  kUpperLeftArm,
  kLowerLeftArm,
  kUpperRightLeg,
  kLowerRightLeg,
  kUpperLeftLeg,
  kLowerLeftLeg,
  kRightFoot,
  kLeftFoot,
  kPartCount
};

// The three joint drive strengths the controller switches between.
enum class RagdollDrive { BalanceOn, PoseOn, DriveOff };
struct RagdollDriveValues {
  float positionSpring, positionDamper, maximumForce;
};
RagdollDriveValues driveValues(RagdollDrive drive);

struct RagdollState {
  // The joystick knob offset read during the current drag, in UI units.
  float resultx = 0, resulty = 0;
  // The player's input is accepted (steering and grabbing).
  bool useControls = true;
  // Length of the ground ray from the hips, world units.
  float balanceHeight = 2.0f;
  // Length of one leg's step, seconds.
  float StepDuration = 0.2f;
  // Amplitude of the leg swing: quaternion x added per physics step (scaled per joint).
  float StepHeight = 1.0f;
  // Impulse of a punch.
  float PunchForce = 10.0f;
  // Impulse factor of a throw.
  float ThrowForce = 5.0f;
  // Downward push on the feet while walking (force).
  float FeetMountForce = 25.0f;
  // How far, along the body's facing, the centre of mass may lie beyond the feet before the balance
  // steering calls for a step (world units): the band between the feet is widened by this much on
  // either side, so a robber at rest, its hanging or reaching arms included, stands still.
  float restTolerance = 0.0f;
  // How fast the hips' heading follows the drag: the share of the turn still to go taken per second of
  // frame time (clamped to all of it). 150 takes any turn within one frame below 150 frames a second;
  // the robber's rig sets a gentler rate, so that a reversed drag swings the body round in a quarter of
  // a second instead of flinging its arms and hands round in one frame.
  float headingRate = 150.0f;
  // Below this height (world y of the hips) the robber has fallen off the world and is put back at the
  // spawn of the round in play. Minus infinity: never.
  float killHeight = -std::numeric_limits<float>::infinity();
  float Step_R_timer = 0, Step_L_timer = 0;  // seconds
  bool isKeyDown = false;
  bool WalkForward = false, WalkBackward = false;
  bool StepRight = false, StepLeft = false;
  bool Alert_Leg_Right = false, Alert_Leg_Left = false;
  bool balanced = true;
  bool GettingUp = false;
  bool KnockedOut = false;
  bool inAir = false;
  bool Landed = true;
  bool Grounded = true;
  bool ReachingRight = false;
  bool ReachingLeft = false;
  bool ResetPose = false;
  bool PickedUp = false;
  // The jump is locked against repeats for 0.1 s.
  bool Timer = false;
  bool editorDebugMode = false;
  // Car mode: steering drives the body at car speed.
  bool incar = false;

  // Rest targets captured at creation from the scene's joints.
  Quat BodyTarget = kIdentity;
  Quat UpperRightArmTarget = kIdentity, LowerRightArmTarget = kIdentity;
  Quat UpperLeftArmTarget = kIdentity, LowerLeftArmTarget = kIdentity;
  Quat UpperRightLegTarget = kIdentity, LowerRightLegTarget = kIdentity;
  Quat UpperLeftLegTarget = kIdentity, LowerLeftLegTarget = kIdentity;
};

}  // namespace heist
