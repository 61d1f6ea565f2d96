#include "player/RagdollRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace heist {

RagdollDriveValues driveValues(RagdollDrive drive) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  switch (drive) {
    case RagdollDrive::BalanceOn:
      return {5000.0f, 0.0f, inf};
    case RagdollDrive::PoseOn:
      return {500.0f, 0.0f, inf};
    case RagdollDrive::DriveOff:
      return {15.0f, 0.0f, inf};
  }
  return {15.0f, 0.0f, inf};
}

namespace ragdoll {

DriveState driveState(const RagdollState& s) {
  if (s.KnockedOut) return s.balanced ? DriveState::KnockedOutHipsHeld : DriveState::KnockedOut;
  return s.balanced ? DriveState::Upright : DriveState::Unbalanced;
}

RagdollDrive rootDrive(const RagdollState& s) { return s.balanced ? RagdollDrive::BalanceOn : RagdollDrive::DriveOff; }

void standStill(RagdollState& s) {
  s.balanced = !s.KnockedOut;
  s.Grounded = true;
  s.inAir = false;
  s.Landed = true;
  s.GettingUp = false;
  s.WalkForward = s.WalkBackward = false;
  s.StepRight = s.StepLeft = false;
  s.Alert_Leg_Right = s.Alert_Leg_Left = false;
  s.Step_R_timer = s.Step_L_timer = 0;
  s.ReachingRight = s.ReachingLeft = false;
  s.PickedUp = false;
  s.ResetPose = true;
}

void knockOut(RagdollState& s) {
  s.balanced = false;
  s.KnockedOut = true;
}

void recover(RagdollState& s) {
  s.balanced = true;
  s.KnockedOut = false;
  s.ResetPose = true;
}

bool isDrag(bool pointerHeld, Vec2 knob, bool roundLost) {
  // The usual tolerance for "the same vector": squared length below 1e-10.
  return pointerHeld && glm::dot(knob, knob) >= 1e-10f && !roundLost;
}

Vec3 steeringVelocity(Vec2 knob, bool incar, float currentVerticalVelocity) {
  if (incar) return {std::clamp(knob.x / 3.0f, -50.0f, 50.0f), -1.0f, std::clamp(knob.y / 3.0f, -50.0f, 50.0f)};
  return {std::clamp(knob.x / 10.0f, -15.0f, 15.0f), currentVerticalVelocity,
          std::clamp(knob.y / 10.0f, -15.0f, 15.0f)};
}

Quat headingFor(float x, float y) {
  // The look rotation of (x, 0, y) with y up is a turn about world up by atan2(x, y); its inverse turns
  // the other way. A zero direction looks straight ahead.
  float yaw = (x == 0.0f && y == 0.0f) ? 0.0f : std::atan2(x, y);
  return glm::angleAxis(-yaw, Vec3(0, 1, 0));
}

float headingFraction(float frameSeconds, float rate) { return std::clamp(frameSeconds * rate, 0.0f, 1.0f); }

bool applyDrag(RagdollState& s, Vec2 knob) {
  bool wasBalanced = s.balanced;
  s.resultx = knob.x;
  s.resulty = knob.y;
  s.isKeyDown = true;
  s.WalkForward = true;
  bool turn = wasBalanced && !s.KnockedOut;
  s.ReachingLeft = true;
  s.balanced = true;
  s.Grounded = true;
  s.ReachingRight = true;
  return turn;
}

ReleaseAction applyRelease(RagdollState& s, bool grabbedRightLive, bool grabbedLeftLive) {
  ReleaseAction a;
  if (grabbedRightLive || grabbedLeftLive) {
    a.breakRight = grabbedRightLive;
    a.breakLeft = grabbedLeftLive;
    s.ReachingRight = false;
    s.ReachingLeft = false;
    s.PickedUp = false;
  } else {
    if (!s.balanced) {
      s.balanced = true;
      s.GettingUp = true;
    }
    // A knock-out ends with the lift even when the ground check already holds the hips: on the ground
    // it always does, and a body lying there could otherwise never get up again.
    a.deactivate = s.KnockedOut;
  }
  return a;
}

void applyGroundRay(RagdollState& s, bool rayHit, bool hitIsGround) {
  if (rayHit && s.Grounded && !s.balanced) {
    if (hitIsGround) {
      s.ReachingRight = false;
      s.ReachingLeft = false;
      s.balanced = true;
      s.GettingUp = false;
      s.ResetPose = true;
      s.PickedUp = false;
    }
  } else if (!rayHit && !s.GettingUp) {
    s.balanced = false;
    s.Grounded = false;
    s.inAir = true;
  }
}

void applyBalance(RagdollState& s, float c, float r, float l) {
  if (!s.WalkForward && !s.WalkBackward) {
    s.Step_R_timer = 0;
    s.Step_L_timer = 0;
    s.StepRight = s.StepLeft = false;
    s.Alert_Leg_Right = s.Alert_Leg_Left = false;
  }
  const float t = s.restTolerance;
  if (c < r - t && c < l - t)
    s.WalkBackward = true;
  else if (!s.isKeyDown)
    s.WalkBackward = false;
  if (c > r + t && c > l + t)
    s.WalkForward = true;
  else if (!s.isKeyDown)
    s.WalkForward = false;
}

float alongFacing(Vec3 hipsForward, Vec3 point) {
  Vec3 f(hipsForward.x, 0.0f, hipsForward.z);
  float n = glm::length(f);
  if (!(n > 1e-4f)) return point.z;
  return glm::dot(f / n, Vec3(point.x, 0.0f, point.z));
}

bool applyFeetContact(RagdollState& s) {
  if (s.balanced) {
    s.Grounded = true;
    s.inAir = false;
    s.Landed = false;
    s.GettingUp = false;
    return true;
  }
  if (!s.Grounded) {
    s.Grounded = true;
    s.GettingUp = true;
  }
  return false;
}

Quat ease(const Quat& from, const Quat& to, float dt, float rate) {
  float t = std::clamp(dt * rate, 0.0f, 1.0f);
  Quat m(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
         from.z + (to.z - from.z) * t);
  return normalisedOrIdentity(m);
}

namespace {

// One foot of the gait, by reference into the robber's flags and the leg targets: the two feet follow the
// same rules, each with its own flags, timer, targets and rates of return to rest.
struct GaitFoot {
  bool& stepping;       // StepRight or StepLeft
  bool& otherStepping;  // the other foot's, which takes over when this step ends
  float& timer;         // Step_R_timer or Step_L_timer, seconds
  // This leg's thigh and shin targets, and the other leg's thigh, which swings back as this one swings on.
  Quat& upper;
  Quat& lower;
  Quat& otherUpper;
  // The rest the targets ease back to, and how fast (per second).
  const Quat& upperRest;
  const Quat& lowerRest;
  float upperRate, lowerRate;
  int& pushes;  // this foot's downward impulses this step
};

void stepFoot(RagdollState& s, float dt, float h, GaitFoot f, FootPushes& p) {
  if (f.stepping) {
    f.timer += dt;
    ++f.pushes;
    if (s.WalkForward) {
      swingX(f.upper, h * 0.09f);
      swingX(f.lower, h * -0.09f * 2.0f);
      swingX(f.otherUpper, h * -0.12f * 0.5f);
    }
    if (s.WalkBackward) {
      swingX(f.lower, h * -0.07f * 2.0f);
      swingX(f.otherUpper, h * 0.02f * 0.5f);
    }
    if (f.timer > s.StepDuration) {
      f.timer = 0;
      f.stepping = false;
      if (s.WalkBackward || s.WalkForward) f.otherStepping = true;
    }
  } else {
    f.upper = ease(f.upper, f.upperRest, dt, f.upperRate);
    f.lower = ease(f.lower, f.lowerRest, dt, f.lowerRate);
    ++p.right;
    ++p.left;
  }
}

}  // namespace

FootPushes walk(RagdollState& s, float r, float l, float dt, LegTargets& legs) {
  FootPushes p;
  if (!s.Grounded) return p;
  const float h = s.StepHeight;

  // The first step of a walk: the foot that trails in the walking direction goes first. Both alerts go
  // up together, so later steps alternate by timer until the walk ends.
  auto startRight = [&] {
    if (!s.StepLeft && !s.Alert_Leg_Right) {
      s.StepRight = true;
      s.Alert_Leg_Right = s.Alert_Leg_Left = true;
    }
  };
  auto startLeft = [&] {
    if (!s.StepRight && !s.Alert_Leg_Left) {
      s.StepLeft = true;
      s.Alert_Leg_Right = s.Alert_Leg_Left = true;
    }
  };
  if (s.WalkForward) {
    if (r < l) startRight();
    if (r > l) startLeft();
  }
  if (s.WalkBackward) {
    if (r > l) startRight();
    if (r < l) startLeft();
  }

  // The right foot's part of the step, then the left's: a right step that ends hands over to the left foot
  // within this same step, a left one to the right foot from the next.
  stepFoot(s, dt, h,
           {s.StepRight, s.StepLeft, s.Step_R_timer, legs.upperRight, legs.lowerRight, legs.upperLeft,
            s.UpperRightLegTarget, s.LowerRightLegTarget, 8.0f, 17.0f, p.right},
           p);
  stepFoot(s, dt, h,
           {s.StepLeft, s.StepRight, s.Step_L_timer, legs.upperLeft, legs.lowerLeft, legs.upperRight,
            s.UpperLeftLegTarget, s.LowerLeftLegTarget, 7.0f, 18.0f, p.left},
           p);
  return p;
}

PoseWrites posing(RagdollState& s) {
  PoseWrites w;
  if (s.inAir) {
    w.set(kUpperRightArm, q(0, 0, 0, 1));
    w.set(kUpperLeftArm, q(0, 0, 0, 1));
    w.set(kUpperRightLeg, q(1, -0.2f, 0, 1));
    w.set(kLowerRightLeg, q(-2, 0, 0, 1));
    w.set(kUpperLeftLeg, q(1, 0.2f, 0, 1));
    w.set(kLowerLeftLeg, q(-2, 0, 0, 1));
    w.set(kBody, q(-0.5f, 0, 0, 1));
  }
  if (!s.Landed && s.Grounded && !s.ReachingRight && !s.ReachingLeft) {
    s.Landed = true;
    s.ResetPose = true;
  }
  if (s.ReachingRight) {
    if (!s.PickedUp) {
      w.set(kUpperRightArm, q(0.58f, -0.88f, 0.67f, 1));
      w.set(kLowerRightArm, q(0, 0, 0.12f, 1));
      w.set(kBody, q(0, 0, 0, 1));
    } else {
      w.set(kUpperRightArm, q(3.3f, -6.5f, 3.4f, 1));
      w.set(kLowerRightArm, q(0, 0, 0.12f, 1));
      w.set(kBody, q(0.1f, 0, 0, 1));
    }
  }
  if (s.ReachingLeft) {
    if (!s.PickedUp) {
      w.set(kUpperLeftArm, q(-0.58f, -0.88f, -0.67f, 1));
      w.set(kLowerLeftArm, q(0, 0, -0.12f, 1));
      w.set(kBody, q(0, 0, 0, 1));
    } else {
      w.set(kUpperLeftArm, q(-3.3f, -6.5f, -3.4f, 1));
      w.set(kLowerLeftArm, q(0, 0, -0.12f, 1));
      w.set(kBody, q(0.1f, 0, 0, 1));
    }
  }
  if (s.ResetPose) {
    w.set(kBody, s.BodyTarget);
    w.set(kUpperRightArm, s.UpperRightArmTarget);
    w.set(kLowerRightArm, s.LowerRightArmTarget);
    w.set(kUpperLeftArm, s.UpperLeftArmTarget);
    w.set(kLowerLeftArm, s.LowerLeftArmTarget);
    s.ResetPose = false;
  }
  return w;
}

bool beginJump(RagdollState& s) {
  if (s.Timer) return false;
  s.Timer = true;
  s.Grounded = false;
  s.ReachingRight = true;
  s.ReachingLeft = true;
  s.PickedUp = true;
  return true;
}

}  // namespace ragdoll
}  // namespace heist
