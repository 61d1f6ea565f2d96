// The robber in real headless physics, driven through the input a finger gives: standing, walking,
// falling and getting up, knock-outs, jumping. Tolerances are what a player would notice.
#include <cmath>

#include <gtest/gtest.h>

#include "app/state_dump.h"
#include "hands/HandController.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/driven_joint.h"
#include "platform/physics/rigid_body.h"
#include "player/RagdollController.h"
#include "player/RagdollRules.h"
#include "rig_world.h"

namespace heist::test {
using heist::testing::RigWorld;

namespace {

// Height is dropped, so the hips' bobbing or sinking never counts as ground covered: (3, 9, 4)
// against the origin gives 5.
float horizontalDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// The hips' facing on the ground plane, against a direction.
float headingError(const GameObject& hips, Vec3 dir) {
  Vec3 f = hips.forward();
  f.y = 0;
  // Hips facing straight up or down have no heading on the ground. They get the largest possible
  // error, because normalising a vector this short would divide by nearly zero.
  if (glm::length(f) < 1e-4f) return 180.0f;
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN. The
  // caller's std::max(worst, NaN) would keep the old worst, so the bad sample would go unnoticed.
  float c = glm::clamp(glm::dot(glm::normalize(f), glm::normalize(dir)), -1.0f, 1.0f);
  return glm::degrees(std::acos(c));
}

// Both readings are taken after each of the 3600 frames, not just at the end, so a stumble that
// rights itself within the minute still fails the test.
TEST(Standing, StaysUprightForAMinute) {
  RigWorld w("scenes/test_flat.json");
  float worst = 0;
  bool everUnbalanced = false;
  w.run(60.0, [&] {
    worst = std::max(worst, w.hipsTilt());
    everUnbalanced = everUnbalanced || !w.player().balanced;
  });
  std::printf("standing a minute: worst hips tilt %.1f deg\n", worst);
  EXPECT_LT(worst, 15.0f);
  EXPECT_FALSE(everUnbalanced);
  // Tilt alone would also pass a body that sank down while staying upright, hence the separate
  // check on height.
  EXPECT_GT(w.hips().position().y, 1.5f);  // still on its legs
}

// One drag to walk. The name becomes part of the gtest test name, so it must be unique in the list
// and hold only letters, digits and underscores.
struct WalkCase {
  Vec2 knob;
  const char* name;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// WalkCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name << " (" << c.knob.x << ", " << c.knob.y << ")"; }

class Walking : public ::testing::TestWithParam<WalkCase> {};

// Walks five seconds per drag and samples every frame. The gait is counted twice: from the
// controller's step flags, and from where the feet really are, since flags could alternate while
// the legs drag behind.
TEST_P(Walking, MovesAtTheSteeringVelocityFacingTheDragWithAlternatingSteps) {
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  Vec2 knob = GetParam().knob;
  // The knob's y axis is world z, so a knob of (0, 100) walks towards +z.
  Vec3 dir = glm::normalize(Vec3(knob.x, 0, knob.y));
  Vec3 start = w.hips().position();
  float worstTilt = 0, worstHeading = 0;
  int gaitAlternations = 0, footAlternations = 0;
  // Zero means nothing seen yet. The first step and the first leading foot only set these, so
  // neither counts as an alternation.
  int lastStep = 0, lastLead = 0;
  int frame = 0;
  w.drag(knob);
  w.run(5.0, [&] {
    ++frame;
    RagdollController& p = w.player();
    worstTilt = std::max(worstTilt, w.hipsTilt());
    // The first half second is left out because the heading is eased towards the drag over several
    // frames, and a turn still under way is no error.
    if (frame > 30) worstHeading = std::max(worstHeading, headingError(w.hips(), dir));
    int step = p.StepRight ? 1 : p.StepLeft ? -1 : 0;
    if (step != 0 && step != lastStep) {
      if (lastStep != 0) ++gaitAlternations;
      lastStep = step;
    }
    // Which foot leads along the drag, with a margin so jitter does not count.
    float lead = glm::dot(p.RightFoot->position() - p.LeftFoot->position(), dir);
    // Inside the 0.2 margin the last leader stands. A lead going 0.3, 0.1, 0.3 adds nothing, while
    // 0.3, 0.1, -0.3 adds one alternation.
    int l = lead > 0.2f ? 1 : lead < -0.2f ? -1 : 0;
    if (l != 0 && l != lastLead) {
      if (lastLead != 0) ++footAlternations;
      lastLead = l;
    }
  });
  // Steering speed is a tenth of the knob, clamped to 15 on each axis, here times five seconds. A
  // knob of (0, 100) gives 10 * 5 = 50 units, (150, 0) gives 75, and (-60, -60) gives about 8.49 *
  // 5 = 42.4.
  float expected = glm::length(Vec2(std::clamp(knob.x / 10, -15.f, 15.f), std::clamp(knob.y / 10, -15.f, 15.f))) * 5.0f;
  float moved = horizontalDistance(w.hips().position(), start);
  std::printf(
      "%s: moved %.1f of %.1f units, worst tilt %.0f deg, worst heading %.0f deg, %d gait and %d foot alternations\n",
      GetParam().name, moved, expected, worstTilt, worstHeading, gaitAlternations, footAlternations);
  EXPECT_NEAR(moved, expected, expected * 0.25f);
  EXPECT_LT(worstTilt, 30.0f);
  EXPECT_LT(worstHeading, 30.0f);
  EXPECT_GE(gaitAlternations, 10);  // 5 s of steps a little over 0.2 s long
  EXPECT_GE(footAlternations, 6);   // the feet really pass each other
}

INSTANTIATE_TEST_SUITE_P(Drags, Walking,
                         ::testing::Values(WalkCase{{0, 100}, "ahead"}, WalkCase{{150, 0}, "rightFull"},
                                           WalkCase{{-60, -60}, "backLeft"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows the fall through its stages: off the shelf, feet down, standing. Each wait has a frame
// limit, so a stage that never comes ends in a failed check and not in an endless loop.
TEST(Falling, OffALedgeAndUpAgainOnTheGround) {
  RigWorld w("scenes/test_ledge.json");
  w.run(0.5);
  w.drag({0, 100});
  bool airborne = false;
  for (int i = 0; i < 60 * 4 && !airborne; ++i) {
    w.frame();
    airborne = !w.player().balanced && w.player().inAir;
  }
  ASSERT_TRUE(airborne) << "never left the shelf";
  // Keep the finger down but stop dragging: no drag, no lift; only the ground check may stand it up.
  w.drag({0, 0});
  double landedAt = -1;
  for (int i = 0; i < 60 * 3 && landedAt < 0; ++i) {
    w.frame();
    // Grounded marks the touchdown only because nothing is being dragged: applyDrag sets Grounded
    // and balanced by itself, even in mid-air.
    if (w.player().Grounded) landedAt = w.time.time;
  }
  ASSERT_GE(landedAt, 0) << "never touched down";
  bool stood = false;
  for (int i = 0; i < 60 * 3 && !stood; ++i) {
    w.frame();
    // Balanced alone is not enough, since the flag rules allow a body to be balanced with
    // GettingUp still set. The stand is complete once the ground check has cleared GettingUp.
    stood = w.player().balanced && !w.player().GettingUp && w.hips().position().y < 3.0f;
  }
  std::printf("ledge: stood up %.2f s after touching down\n", w.time.time - landedAt);
  EXPECT_TRUE(stood);
  w.run(2.0);
  EXPECT_LT(w.hipsTilt(), 30.0f);
  EXPECT_TRUE(w.player().balanced);
}

TEST(KnockOut, GoesLimpAndALiftStandsItUp) {
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  // The height is measured on this rig, and the limits below are relative to it. Limp means more
  // than 0.8 under it and risen means less than 0.6 under it, so a body that stays limp cannot
  // pass as risen.
  float standing = w.hips().position().y;
  w.player().ActivateRagdoll();
  // Read before any frame runs: ActivateRagdoll itself must weaken every joint, the hips included,
  // to the DriveOff spring of 15.
  for (int i = 0; i < kPartCount; ++i) {
    EXPECT_EQ(w.player().jointOf(i)->xDrive.positionSpring, 15.0f);
    EXPECT_EQ(w.player().jointOf(i)->yzDrive.positionSpring, 15.0f);
  }
  w.run(3.0);
  EXPECT_LT(w.hips().position().y, standing - 0.8f) << "the limp body should sink";
  // Three seconds without a finger down must not end the knock-out; recovery belongs to the
  // release.
  EXPECT_TRUE(w.player().KnockedOut);
  // A tap: down for a frame, then up.
  w.input.setPointer(true);
  w.frame();
  w.lift();
  w.frame();
  EXPECT_FALSE(w.player().KnockedOut);
  // Recovery brings back two different strengths: the hips get the balance spring of 5000, the
  // other parts the pose spring of 500. The foot stands in for those parts here.
  EXPECT_EQ(w.player().jointOf(kRoot)->xDrive.positionSpring, 5000.0f);
  EXPECT_EQ(w.player().jointOf(kLeftFoot)->yzDrive.positionSpring, 500.0f);
  double liftedAt = w.time.time;
  // Stays at -1 if the hips never rise, which makes the printed time meaningless. The verdict
  // comes from the two checks at the end of the three seconds, so rising and toppling again also
  // fails.
  double upAt = -1;
  w.run(3.0, [&] {
    if (upAt < 0 && w.hipsTilt() < 30.0f && w.hips().position().y > standing - 0.6f) upAt = w.time.time;
  });
  std::printf("knock-out: hips back up %.2f s after the lift\n", upAt - liftedAt);
  EXPECT_LT(w.hipsTilt(), 30.0f);
  EXPECT_GT(w.hips().position().y, standing - 0.6f);
}

TEST(Jumping, LiftsTheHipsAndLocksRepeatsForATenth) {
  RigWorld w("scenes/test_flat.json");
  w.run(1.0);
  float before = w.hips().position().y;
  w.player().Jump2();
  // Read straight after the call, before a physics step lets gravity take anything off the 16.
  EXPECT_NEAR(w.player().rb->velocity().y, 16.0f, 1e-3);
  w.frame();  // 1/60 s later: locked
  // No frame runs between this snapshot and the comparison, so any difference could only come from
  // the second Jump2. That is why exact equality can be asked for.
  std::vector<Vec3> v;
  for (int i = 0; i < kPartCount; ++i) v.push_back(w.player().bodyOf(i)->velocity());
  uint32_t plays = w.player().sounds[0]->plays();
  w.player().Jump2();
  for (int i = 0; i < kPartCount; ++i) EXPECT_EQ(w.player().bodyOf(i)->velocity(), v[i]);
  EXPECT_EQ(w.player().sounds[0]->plays(), plays);
  float top = before;
  w.run(1.5, [&] { top = std::max(top, w.hips().position().y); });
  std::printf("jump: hips rose %.2f units\n", top - before);
  EXPECT_GT(top, before + 1.0f);
  // Unlocked again after 0.1 s.
  EXPECT_FALSE(w.player().Timer);
}

}  // namespace

namespace {

// The velocity steering gives the hips, read right after the frame that set it.
TEST(Steering, KnobToHipsVelocityOnFootAndInTheCar) {
  // On foot the vertical velocity is whatever the body already had, so no fixed number can be
  // given and y holds the marker -999. In the car it is forced to -1 and is checked.
  struct Case {
    Vec2 knob;
    bool car;
    Vec3 expected;  // y < -100: keep the current vertical velocity
  } cases[] = {
      {{300, 0}, false, {15, -999, 0}},
      {{300, 0}, true, {50, -1, 0}},
      {{-40, 20}, false, {-4, -999, 2}},
  };
  // A new world for each case keeps the car flag and the speed of one case out of the next.
  for (auto& c : cases) {
    RigWorld w("scenes/test_flat.json");
    w.run(0.5);
    w.player().incar = c.car;
    w.drag(c.knob);
    w.frame();
    Vec3 v = w.player().rb->velocity();
    EXPECT_NEAR(v.x, c.expected.x, 1e-4);
    EXPECT_NEAR(v.z, c.expected.z, 1e-4);
    if (c.expected.y > -100) {
      EXPECT_NEAR(v.y, c.expected.y, 1e-4);
    }
  }
}

TEST(Steering, AnUnbalancedOrLimpBodyIsNotTurnedByTheDrag) {
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  RagdollController& p = w.player();
  // The fraction turned per frame is rate times frame time, capped at 1: 150 / 60 = 2.5 becomes 1,
  // whereas a rate of 12 would turn only 0.2 of the way.
  p.headingRate = 150;  // the heading taken whole in one frame, to read the turn at once
  Quat before = p.partsJoint->targetRotation;
  p.balanced = false;
  w.drag({100, 0});
  w.frame();
  EXPECT_EQ(p.partsJoint->targetRotation, before) << "turned while unbalanced";
  // The drag restores balance in the same frame but decides about turning from the state before
  // it, so the turn comes one frame later.
  EXPECT_TRUE(p.balanced);
  w.frame();  // balanced now: the drag turns it
  // The joint's target holds the inverse of the look rotation, so it is inverted again to get the
  // facing. A drag of (100, 0) must come out as +x.
  Vec3 f = glm::inverse(p.partsJoint->targetRotation) * Vec3(0, 0, 1);
  EXPECT_NEAR(f.x, 1.0f, 1e-4);

  p.ActivateRagdoll();
  Quat limp = p.partsJoint->targetRotation;
  w.drag({0, -100});
  w.run(0.5);
  EXPECT_EQ(p.partsJoint->targetRotation, limp) << "a limp body never turns";
  EXPECT_TRUE(p.KnockedOut);
}

TEST(Vibration, TheCrossFollowsTheSwitchAcrossAReload) {
  // The switch is static and outlives each world. Three flips in the first world and one in the
  // second make an even number, which leaves later tests in this process the value they started
  // with.
  bool original = RagdollController::disablevibrate;
  {
    RigWorld w("scenes/test_flat.json");
    GameObject& cross = *w.scene().find("VibroCross");
    EXPECT_EQ(cross.activeSelf(), original);
    w.player().SwitchVibrate();
    EXPECT_EQ(cross.activeSelf(), !original);
    w.player().SwitchVibrate();
    EXPECT_EQ(cross.activeSelf(), original);
    w.player().SwitchVibrate();
  }
  // A new scene shows the switch as it was left.
  RigWorld again("scenes/test_flat.json");
  EXPECT_EQ(again.scene().find("VibroCross")->activeSelf(), !original);
  again.player().SwitchVibrate();
  EXPECT_EQ(RagdollController::disablevibrate, original);
}

TEST(RestTargets, AreTheScenesAndNeverChangeWithPoses) {
  RigWorld w("scenes/test_flat.json");
  RagdollController& p = w.player();
  // Copies, not references: the controller's own fields are compared with them after walking and
  // jumping have written new joint targets. If a pose leaked into the rest targets, easing back to
  // rest would settle in the wrong pose.
  Quat rest = p.UpperRightLegTarget;
  Quat armRest = p.UpperRightArmTarget;
  EXPECT_EQ(rest, p.jointOf(kUpperRightLeg)->targetRotation);
  w.drag({0, 100});
  w.run(1.0);
  p.Jump2();
  w.run(1.0);
  EXPECT_EQ(p.UpperRightLegTarget, rest);
  EXPECT_EQ(p.UpperRightArmTarget, armRest);
}

TEST(Punches, WindUpStrikeAndRestoreTheUpperArm) {
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  RagdollController& p = w.player();
  // A reset still pending would write the arms' rest targets over the wind-up on the next frame.
  p.ResetPose = false;
  p.callOperation("PunchRight");
  EXPECT_EQ(p.jointOf(kLowerRightArm)->targetRotation, ragdoll::q(1.5f, 0, 0, 1));
  // The strike comes half a second after the wind-up. A foot that the wind-up's twist lifts and sets
  // down again asks for a landing reset of the arms, so the strike is looked for frame by frame.
  Vec3 before = p.RightHand->velocity();
  // The velocity is stored before every frame, so when the loop ends it dates from just before the
  // strike and the difference is that one frame's gain. If no strike comes, the loop stops at 60
  // frames and the timing check fails with 1.0 s.
  int frames = 0;
  while (p.jointOf(kLowerRightArm)->targetRotation != ragdoll::q(0.15f, 0, 0, 1) && frames < 60) {
    before = p.RightHand->velocity();
    w.frame();
    ++frames;
  }
  // Allows 28 to 32 frames, two either side of the half second.
  EXPECT_NEAR(frames / 60.0, 0.5, 0.04);
  EXPECT_EQ(p.jointOf(kLowerRightArm)->targetRotation, ragdoll::q(0.15f, 0, 0, 1));
  EXPECT_GT(glm::dot(p.RightHand->velocity() - before, p.Root->forward()), 0.0f);
  w.run(0.4);
  EXPECT_EQ(p.jointOf(kUpperRightArm)->targetRotation, p.UpperRightArmTarget);
}

}  // namespace

namespace {

// The dump reads the whole record from outside, in its order, flags and the process-wide switch included.
TEST(StateDump, ShowsEveryFieldOfTheRecord) {
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  // Gives the dump a flag that standing would not set, so KnockedOut must be read from the live
  // controller.
  w.player().ActivateRagdoll();
  w.frame();
  OrderedJson dumped = dumpObject(w.player().object());
  // Points into the dumped document, which therefore has to outlive it.
  const OrderedJson* fields = nullptr;
  for (const OrderedJson& c : dumped["components"])
    if (c["type"] == "RagdollController") fields = &c["fields"];
  ASSERT_NE(fields, nullptr);
  std::vector<std::string> names;
  for (auto it = fields->begin(); it != fields->end(); ++it) names.push_back(it.key());
  // The names are not in alphabetical order, so the comparison also needs a JSON type that keeps
  // insertion order. A field added, renamed or moved within the record has to be changed here too.
  const std::vector<std::string> record = {"resultx",
                                           "resulty",
                                           "useControls",
                                           "balanceHeight",
                                           "StepDuration",
                                           "StepHeight",
                                           "PunchForce",
                                           "ThrowForce",
                                           "FeetMountForce",
                                           "Step_R_timer",
                                           "Step_L_timer",
                                           "isKeyDown",
                                           "WalkForward",
                                           "WalkBackward",
                                           "StepRight",
                                           "StepLeft",
                                           "Alert_Leg_Right",
                                           "Alert_Leg_Left",
                                           "balanced",
                                           "GettingUp",
                                           "KnockedOut",
                                           "inAir",
                                           "Landed",
                                           "Grounded",
                                           "ReachingRight",
                                           "ReachingLeft",
                                           "ResetPose",
                                           "PickedUp",
                                           "Root",
                                           "Body",
                                           "Head",
                                           "UpperRightArm",
                                           "LowerRightArm",
                                           "UpperLeftArm",
                                           "LowerLeftArm",
                                           "UpperRightLeg",
                                           "LowerRightLeg",
                                           "UpperLeftLeg",
                                           "LowerLeftLeg",
                                           "RightFoot",
                                           "LeftFoot",
                                           "RagdollParts",
                                           "RightHand",
                                           "LeftHand",
                                           "COMP",
                                           "GrabRight",
                                           "GrabLeft",
                                           "GrabbedRight",
                                           "GrabbedLeft",
                                           "rb",
                                           "handle",
                                           "Timer",
                                           "editorDebugMode",
                                           "sounds",
                                           "disablevibrate",
                                           "BalanceOn",
                                           "PoseOn",
                                           "DriveOff",
                                           "BodyTarget",
                                           "UpperRightArmTarget",
                                           "LowerRightArmTarget",
                                           "UpperLeftArmTarget",
                                           "LowerLeftArmTarget",
                                           "UpperRightLegTarget",
                                           "LowerRightLegTarget",
                                           "UpperLeftLegTarget",
                                           "LowerLeftLegTarget",
                                           "partsJoint",
                                           "vibrocross",
                                           "incar"};
  // The record's fields come first and in order; the rig's own settings may follow.
  ASSERT_GE(names.size(), record.size());
  // The size check above must come first and must be an ASSERT: with fewer names, begin() +
  // record.size() would run past the end.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + record.size()), record);
  EXPECT_EQ((*fields)["KnockedOut"], true);
  EXPECT_EQ((*fields)["balanced"], w.player().balanced);
  EXPECT_EQ((*fields)["Grounded"], w.player().Grounded);
  EXPECT_EQ((*fields)["disablevibrate"], RagdollController::disablevibrate);
  EXPECT_EQ((*fields)["RagdollParts"].size(), 13u);
  EXPECT_EQ((*fields)["BalanceOn"]["spring"], 5000);
}

}  // namespace

namespace {

// Space on a keyboard jumps as the on-screen control does; not while the controls are off (the consent
// window), and a key press is one jump however long it is held.
TEST(JumpKey, SpaceJumpsThroughTheInput) {
  struct Case {
    bool controls;
    bool jumps;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    RigWorld w("scenes/test_flat.json");
    w.run(1.0);
    RagdollController& p = w.player();
    p.useControls = c.controls;
    float before = w.hips().position().y, top = before;
    // Sounds are counted from this baseline, so anything played during the first second does not
    // matter.
    uint32_t plays = p.sounds[0]->plays();
    w.input.pressKey("Space");
    w.frame();
    EXPECT_EQ(p.sounds[0]->plays(), plays + (c.jumps ? 1u : 0u));
    w.run(1.5, [&] { top = std::max(top, w.hips().position().y); });
    EXPECT_EQ(top > before + 1.0f, c.jumps) << "controls " << c.controls << ": hips rose " << top - before;
    // Counted again after 1.5 s with no key release sent. The jump lock lasts only a tenth of a
    // second, so the lock alone would not stop a held key from jumping again.
    EXPECT_EQ(p.sounds[0]->plays(), plays + (c.jumps ? 1u : 0u)) << "one press, one jump";
  }
}

}  // namespace

}  // namespace heist::test
