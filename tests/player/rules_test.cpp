// The controller's flag rules, case by case, with no scene: drive states, steering, the release step,
// the ground check, the walk flags, the gait's first step and swing, the pose pass and the jump lock.
#include <cmath>

#include <gtest/gtest.h>

#include "player/RagdollRules.h"

namespace heist::test {
using namespace heist::ragdoll;

namespace {

struct Flags {
  bool balanced, Grounded, GettingUp;
};

TEST(DriveStates, FollowBalancedAndKnockedOut) {
  struct Case {
    bool balanced, knockedOut;
    DriveState state;
    RagdollDrive root;
  } cases[] = {
      {true, false, DriveState::Upright, RagdollDrive::BalanceOn},
      {false, false, DriveState::Unbalanced, RagdollDrive::DriveOff},
      {false, true, DriveState::KnockedOut, RagdollDrive::DriveOff},
      {true, true, DriveState::KnockedOutHipsHeld, RagdollDrive::BalanceOn},
  };
  for (auto& c : cases) {
    RagdollState s;
    s.balanced = c.balanced;
    s.KnockedOut = c.knockedOut;
    EXPECT_EQ(driveState(s), c.state);
    EXPECT_EQ(rootDrive(s), c.root);
  }
}

TEST(DriveStates, StrengthsAreTheThreeFixedValues) {
  EXPECT_EQ(driveValues(RagdollDrive::BalanceOn).positionSpring, 5000.0f);
  EXPECT_EQ(driveValues(RagdollDrive::PoseOn).positionSpring, 500.0f);
  EXPECT_EQ(driveValues(RagdollDrive::DriveOff).positionSpring, 15.0f);
  for (auto d : {RagdollDrive::BalanceOn, RagdollDrive::PoseOn, RagdollDrive::DriveOff}) {
    EXPECT_EQ(driveValues(d).positionDamper, 0.0f);
    EXPECT_TRUE(std::isinf(driveValues(d).maximumForce));
  }
}

TEST(DriveStates, KnockOutTwiceIsKnockOutOnceAndRecoveryAsksForPoseReset) {
  RagdollState s;
  knockOut(s);
  RagdollState once = s;
  knockOut(s);
  EXPECT_EQ(s.balanced, once.balanced);
  EXPECT_EQ(s.KnockedOut, once.KnockedOut);
  EXPECT_EQ(driveState(s), DriveState::KnockedOut);
  recover(s);
  EXPECT_EQ(driveState(s), DriveState::Upright);
  EXPECT_TRUE(s.ResetPose);
}

TEST(Steering, VelocityFromKnob) {
  struct Case {
    Vec2 knob;
    bool car;
    Vec3 velocity;
  } cases[] = {
      {{300, 0}, false, {15, -3, 0}},  // clamped per axis; vertical kept
      {{300, 0}, true, {50, -1, 0}},   // car: vertical forced to -1
      {{-40, 20}, false, {-4, -3, 2}},
      {{150, 150}, false, {15, -3, 15}},  // a diagonal is faster than a straight drag
      {{-150, -600}, true, {-50, -1, -50}},
  };
  for (auto& c : cases) {
    Vec3 v = steeringVelocity(c.knob, c.car, -3.0f);
    EXPECT_FLOAT_EQ(v.x, c.velocity.x);
    EXPECT_FLOAT_EQ(v.y, c.velocity.y);
    EXPECT_FLOAT_EQ(v.z, c.velocity.z);
  }
}

TEST(Steering, WhatCountsAsADrag) {
  EXPECT_TRUE(isDrag(true, {1, 0}, false));
  EXPECT_FALSE(isDrag(true, {0, 0}, false));  // finger down, knob centred: the body coasts
  EXPECT_FALSE(isDrag(false, {5, 5}, false));
  EXPECT_FALSE(isDrag(true, {5, 5}, true));  // the round is lost
}

TEST(Steering, HeadingIsTheInverseLookRotation) {
  // The inverse of the heading turns the drag direction back onto forward (0, 0, 1).
  for (Vec2 d : {Vec2(0, 1), Vec2(1, 0), Vec2(-1, 0), Vec2(0, -1), Vec2(-40, 20)}) {
    Quat h = headingFor(d.x, d.y);
    Vec3 dir = glm::normalize(Vec3(d.x, 0, d.y));
    Vec3 f = glm::inverse(h) * Vec3(0, 0, 1);
    EXPECT_NEAR(f.x, dir.x, 1e-5);
    EXPECT_NEAR(f.z, dir.z, 1e-5);
  }
  EXPECT_FLOAT_EQ(headingFraction(1.0f / 60.0f), 1.0f);
  EXPECT_FLOAT_EQ(headingFraction(1.0f / 300.0f), 0.5f);
  EXPECT_FLOAT_EQ(headingFraction(1.0f / 60.0f, 12.0f), 0.2f);  // the rig's gentler rate
  EXPECT_FLOAT_EQ(headingFraction(1.0f, 12.0f), 1.0f);
}

TEST(Steering, DragTurnsOnlyABalancedBodyThatIsNotKnockedOut) {
  struct Case {
    bool balanced, knockedOut, turns;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
  for (auto& c : cases) {
    RagdollState s;
    s.balanced = c.balanced;
    s.KnockedOut = c.knockedOut;
    s.Grounded = false;
    EXPECT_EQ(applyDrag(s, {10, 20}), c.turns);
    EXPECT_TRUE(s.isKeyDown && s.WalkForward && s.ReachingLeft && s.ReachingRight && s.balanced && s.Grounded);
    EXPECT_EQ(s.KnockedOut, c.knockedOut);  // a drag never ends a knock-out
    EXPECT_EQ(s.resultx, 10.0f);
    EXPECT_EQ(s.resulty, 20.0f);
  }
}

TEST(Release, Table) {
  struct Case {
    bool right, left, balanced, knockedOut;
    ReleaseAction action;
    bool balancedAfter, gettingUpAfter, reachingAfter;
  } cases[] = {
      // Holding a thrown body: the first lift only lets go.
      {true, false, false, true, {true, false, false}, false, false, false},
      {false, true, true, false, {false, true, false}, true, false, false},
      {true, true, false, false, {true, true, false}, false, false, false},
      // Nothing held: an unbalanced body stands up, a knocked-out one recovers.
      {false, false, false, false, {false, false, false}, true, true, true},
      {false, false, false, true, {false, false, true}, true, true, true},
      // Standing with nothing held: nothing happens.
      {false, false, true, false, {false, false, false}, true, false, true},
      // Knocked out with hips held (the ground check holds them on the ground): the lift still recovers.
      {false, false, true, true, {false, false, true}, true, false, true},
  };
  for (auto& c : cases) {
    RagdollState s;
    s.balanced = c.balanced;
    s.KnockedOut = c.knockedOut;
    s.ReachingRight = s.ReachingLeft = s.PickedUp = true;
    ReleaseAction a = applyRelease(s, c.right, c.left);
    EXPECT_EQ(a, c.action);
    EXPECT_EQ(s.balanced, c.balancedAfter);
    EXPECT_EQ(s.GettingUp, c.gettingUpAfter);
    EXPECT_EQ(s.ReachingRight, c.reachingAfter);
    EXPECT_EQ(s.ReachingLeft, c.reachingAfter);
    EXPECT_EQ(s.PickedUp, c.reachingAfter);
  }
}

TEST(GroundCheck, Table) {
  struct Case {
    Flags before;
    bool hit, ground;
    Flags after;
    bool inAir, standUp;
  } cases[] = {
      // Standing, ray hits: stays standing whatever the tag.
      {{true, true, false}, true, true, {true, true, false}, false, false},
      {{true, true, false}, true, false, {true, true, false}, false, false},
      // Standing, ray misses: falls.
      {{true, true, false}, false, false, {false, false, false}, true, false},
      // Getting up, ray misses: does not fall.
      {{true, true, true}, false, false, {true, true, true}, false, false},
      {{false, true, true}, false, false, {false, true, true}, false, false},
      // Touched down, ray hits "Ground": stands up.
      {{false, true, true}, true, true, {true, true, false}, false, true},
      // Touched down on something else: nothing.
      {{false, true, true}, true, false, {false, true, true}, false, false},
      // Airborne, ray hits while not grounded: nothing (not a miss).
      {{false, false, false}, true, true, {false, false, false}, false, false},
      // Airborne, ray misses: stays airborne.
      {{false, false, false}, false, false, {false, false, false}, true, false},
  };
  for (auto& c : cases) {
    RagdollState s;
    s.balanced = c.before.balanced;
    s.Grounded = c.before.Grounded;
    s.GettingUp = c.before.GettingUp;
    s.ReachingRight = s.ReachingLeft = s.PickedUp = true;
    s.ResetPose = false;
    applyGroundRay(s, c.hit, c.ground);
    EXPECT_EQ(s.balanced, c.after.balanced);
    EXPECT_EQ(s.Grounded, c.after.Grounded);
    EXPECT_EQ(s.GettingUp, c.after.GettingUp);
    EXPECT_EQ(s.inAir, c.inAir);
    EXPECT_EQ(s.ResetPose, c.standUp);
    EXPECT_EQ(s.ReachingRight, !c.standUp);
    EXPECT_EQ(s.PickedUp, !c.standUp);
    EXPECT_EQ(rootDrive(s), c.after.balanced ? RagdollDrive::BalanceOn : RagdollDrive::DriveOff);
  }
}

TEST(FeetContact, Table) {
  struct Case {
    Flags before;
    Flags after;
    bool torsoReset, inAirAfter, landedAfter;
  } cases[] = {
      {{true, false, true}, {true, true, false}, true, false, false},   // standing: clears air, asks landing
      {{false, false, false}, {false, true, true}, false, true, true},  // airborne: touched down
      {{false, true, true}, {false, true, true}, false, true, true},    // already grounded: nothing
  };
  for (auto& c : cases) {
    RagdollState s;
    s.balanced = c.before.balanced;
    s.Grounded = c.before.Grounded;
    s.GettingUp = c.before.GettingUp;
    s.inAir = true;
    s.Landed = true;
    EXPECT_EQ(applyFeetContact(s), c.torsoReset);
    EXPECT_EQ(s.balanced, c.after.balanced);
    EXPECT_EQ(s.Grounded, c.after.Grounded);
    EXPECT_EQ(s.GettingUp, c.after.GettingUp);
    EXPECT_EQ(s.inAir, c.inAirAfter);
    EXPECT_EQ(s.Landed, c.landedAfter);
  }
}

TEST(Balance, WalkFlagsFromCentreOfMass) {
  struct Case {
    float c, r, l;
    bool keyDown, fwdBefore;
    bool fwd, back;
  } cases[] = {
      {1, 0, 0.5f, false, false, true, false},     {-1, 0, 0.5f, false, false, false, true},
      {0.2f, 0, 0.5f, false, true, false, false},   // between the feet: both off
      {0.0f, 0, 0.5f, false, false, false, false},  // level with one foot: neither raised
      {0.2f, 0, 0.5f, true, true, true, false},     // a drag keeps WalkForward
      {-1, 0, 0.5f, true, true, true, true},        // drag with the centre behind: both
  };
  for (auto& c : cases) {
    RagdollState s;
    s.isKeyDown = c.keyDown;
    s.WalkForward = c.fwdBefore;
    applyBalance(s, c.c, c.r, c.l);
    EXPECT_EQ(s.WalkForward, c.fwd) << c.c;
    EXPECT_EQ(s.WalkBackward, c.back) << c.c;
  }
}

// The band between the feet is widened by the rig's rest tolerance on either side.
TEST(Balance, RestToleranceWidensTheBand) {
  struct Case {
    float c;
    bool fwd, back;
  } cases[] = {
      {0.74f, false, false},  // ahead of the front foot by less than the tolerance
      {0.76f, true, false},
      {-0.24f, false, false},  // behind the back foot by less than the tolerance
      {-0.26f, false, true},
  };
  for (auto& c : cases) {
    RagdollState s;
    s.restTolerance = 0.25f;
    applyBalance(s, c.c, 0, 0.5f);
    EXPECT_EQ(s.WalkForward, c.fwd) << c.c;
    EXPECT_EQ(s.WalkBackward, c.back) << c.c;
  }
}

// Ahead is along the hips' facing on the ground, whatever the world axis.
TEST(Balance, MeasuredAlongTheFacing) {
  struct Case {
    Vec3 forward, point;
    float along;
  } cases[] = {
      {{0, 0, 1}, {3, 5, 2}, 2},        {{0, 0, -1}, {3, 5, 2}, -2}, {{1, 0, 0}, {3, 5, 2}, 3},
      {{0, -0.6f, 0.8f}, {3, 5, 2}, 2},  // a hips pitched down measures on the ground all the same
      {{0, 1, 0}, {3, 5, 2}, 2},         // facing straight up: world z
  };
  for (auto& c : cases) EXPECT_NEAR(alongFacing(c.forward, c.point), c.along, 1e-5f);
}

TEST(Balance, StandingStillForgetsTheStep) {
  RagdollState s;
  s.StepRight = s.Alert_Leg_Left = s.Alert_Leg_Right = true;
  s.Step_R_timer = 0.1f;
  applyBalance(s, 0.2f, 0, 0.5f);
  EXPECT_FALSE(s.StepRight || s.Alert_Leg_Left || s.Alert_Leg_Right);
  EXPECT_EQ(s.Step_R_timer, 0.0f);
}

TEST(Gait, FirstStepChoice) {
  struct Case {
    bool fwd, back;
    float r, l;
    bool stepRight, stepLeft;
  } cases[] = {
      {true, false, 0.0f, 0.3f, true, false},  // forward, right trails: right first
      {true, false, 0.3f, 0.0f, false, true},  // forward, left trails: left first
      {false, true, 0.3f, 0.0f, true, false},  // backward, right ahead trails: right first
      {false, true, 0.0f, 0.3f, false, true},   {true, false, 0.2f, 0.2f, false, false},  // level feet: no step
      {false, false, 0.0f, 0.3f, false, false},                                           // no walk flag
  };
  for (auto& c : cases) {
    RagdollState s;
    s.WalkForward = c.fwd;
    s.WalkBackward = c.back;
    s.StepDuration = 10;
    LegTargets legs;
    FootPushes p = walk(s, c.r, c.l, 0.02f, legs);
    EXPECT_EQ(s.StepRight, c.stepRight);
    EXPECT_EQ(s.StepLeft, c.stepLeft);
    EXPECT_EQ(s.Alert_Leg_Left, c.stepRight || c.stepLeft);
    EXPECT_EQ(p.right + p.left, (c.stepRight || c.stepLeft) ? 3 : 4);
  }
}

TEST(Gait, ChoiceIsMadeOncePerWalk) {
  RagdollState s;
  s.WalkForward = true;
  s.StepDuration = 10;
  LegTargets legs;
  walk(s, 0.0f, 0.3f, 0.02f, legs);  // right first
  s.StepRight = false;               // stalled
  walk(s, 0.3f, 0.0f, 0.02f, legs);  // alerts are up: no new choice
  EXPECT_FALSE(s.StepLeft);
  EXPECT_FALSE(s.StepRight);
}

TEST(Gait, StepsAlternateByTimer) {
  RagdollState s;
  s.WalkForward = true;
  s.StepDuration = 0.1f;
  LegTargets legs;
  int alternations = 0;
  bool lastRight = true;
  for (int i = 0; i < 60; ++i) {
    walk(s, 0.0f, 0.3f, 0.02f, legs);
    if (s.StepRight != s.StepLeft && s.StepRight != lastRight) {
      ++alternations;
      lastRight = s.StepRight;
    }
    EXPECT_FALSE(s.StepRight && s.StepLeft);
  }
  // 0.1 s steps of 0.02 s physics steps: each step lasts 6 physics steps (the sum must exceed 0.1).
  EXPECT_GE(alternations, 8);
}

TEST(Gait, SwingAccumulatesAndEasingReturns) {
  RagdollState s;
  s.WalkForward = true;
  s.StepDuration = 10;
  s.StepHeight = 2;
  LegTargets legs;
  for (int i = 0; i < 5; ++i) walk(s, 0.0f, 0.3f, 0.02f, legs);
  EXPECT_NEAR(legs.upperRight.x, 5 * 0.09f * 2, 1e-4);
  EXPECT_NEAR(legs.lowerRight.x, 5 * -0.18f * 2, 1e-4);
  EXPECT_NEAR(legs.upperRight.w, 1.0f, 1e-6);  // unnormalised
  // Standing still: the rest pose comes back through easing.
  s.WalkForward = false;
  applyBalance(s, 0.1f, 0.0f, 0.3f);
  for (int i = 0; i < 200; ++i) walk(s, 0.0f, 0.3f, 0.02f, legs);
  EXPECT_NEAR(legs.upperRight.x, 0.0f, 1e-3);
  EXPECT_NEAR(legs.lowerRight.x, 0.0f, 1e-3);
}

TEST(Gait, NothingInTheAirAndZeroHeightStillAlternates) {
  RagdollState s;
  s.WalkForward = true;
  s.Grounded = false;
  LegTargets legs;
  legs.upperRight = q(0.5f, 0, 0, 1);
  FootPushes p = walk(s, 0, 0.3f, 0.02f, legs);
  EXPECT_EQ(p.right + p.left, 0);
  EXPECT_FALSE(s.StepRight);
  EXPECT_EQ(legs.upperRight.x, 0.5f);

  RagdollState z;
  z.WalkForward = true;
  z.StepHeight = 0;
  z.StepDuration = 0.05f;
  LegTargets still;
  for (int i = 0; i < 10; ++i) walk(z, 0, 0.3f, 0.02f, still);
  EXPECT_TRUE(z.StepLeft || z.StepRight);
  EXPECT_NEAR(still.upperRight.x, 0.0f, 1e-6);
}

TEST(Posing, AirPoseWithJumpArms) {
  RagdollState s;
  s.inAir = true;
  s.ReachingRight = s.ReachingLeft = s.PickedUp = true;
  PoseWrites w = posing(s);
  EXPECT_EQ(w.target[kUpperRightArm].x, 3.3f);
  EXPECT_EQ(w.target[kUpperLeftArm].y, -6.5f);
  EXPECT_EQ(w.target[kBody].x, 0.1f);
  EXPECT_EQ(w.target[kLowerRightLeg].x, -2.0f);
  EXPECT_EQ(w.target[kUpperLeftLeg].y, 0.2f);
}

TEST(Posing, ResetRestoresRestTargetsOnceAndLandingAsksForIt) {
  RagdollState s;
  s.BodyTarget = q(0.1f, 0.2f, 0.3f, 0.9f);
  s.Landed = false;
  PoseWrites w = posing(s);
  EXPECT_TRUE(s.Landed);
  EXPECT_FALSE(s.ResetPose);
  EXPECT_EQ(w.target[kBody].z, 0.3f);
  EXPECT_FALSE(w.has(kUpperRightLeg));  // legs and head are never reset
  EXPECT_FALSE(w.has(kHead));
  PoseWrites again = posing(s);
  EXPECT_EQ(again.mask, 0);
  // While reaching, a reset shows for this frame only: the reach wins next frame.
  s.ReachingRight = s.ReachingLeft = true;
  s.ResetPose = true;
  EXPECT_EQ(posing(s).target[kUpperRightArm], s.UpperRightArmTarget);
  EXPECT_EQ(posing(s).target[kUpperRightArm].x, 0.58f);
}

TEST(Jump, LockedWhileTimer) {
  RagdollState s;
  EXPECT_TRUE(beginJump(s));
  EXPECT_FALSE(s.Grounded);
  EXPECT_TRUE(s.PickedUp && s.ReachingLeft && s.ReachingRight);
  EXPECT_FALSE(beginJump(s));
  s.Timer = false;
  EXPECT_TRUE(beginJump(s));
}

}  // namespace

}  // namespace heist::test
