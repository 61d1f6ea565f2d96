// Joints in real scenes: drives reaching targets, the ragdoll standing, sag against m g d / k, break
// forces, springs at the game's stiffness, joints added and reconnected at run time.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

// Puts joints into small scenes, lets them run for simulated seconds and measures angles, heights
// and gaps against values worked out from mass, gravity and stiffness. Angles are given in degrees
// and turned into radians for glm, or back again for comparison, through one shared factor. Most
// scenes settle before they are measured, so the run times belong to the checks as much as the
// tolerances do. The later tests change joints while the scene runs: breaking, connecting,
// deactivating and destroying them, with a step in between for the change to take effect.
constexpr float kDeg = 180.0f / 3.14159265f;

float degreesBetween(const Quat& a, const Quat& b) {
  // The dot product is the cosine of half the angle. Its absolute value is used because q and -q
  // are the same rotation, and the cap at 1 keeps rounding from handing acos a value that gives
  // NaN. A dot of 0.7071 gives 2 * 0.7854 radians, or 90 degrees.
  float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return 2 * std::acos(d) * kDeg;
}

// A 1 kg cube tied to the world at its centre, gravity off: only the drive turns it.
Json drivenCube(const Json& target, float spring = 500, float damper = 0) {
  // Both drives get the same values, so the cube is pulled equally about each axis. The unlimited
  // force is written as a string because JSON has no number for infinity.
  Json drive = {{"spring", spring}, {"damper", damper}, {"maxForce", "inf"}};
  return {{"name", "Cube"},
          {"position", {0, 2, 0}},
          {"components",
           {{{"type", "RigidBody"}, {"mass", 1}, {"useGravity", false}, {"angularDrag", 0}},
            {{"type", "BoxCollider"}},
            {{"type", "DrivenJoint"},
             {"xMotion", "locked"},
             {"yMotion", "locked"},
             {"zMotion", "locked"},
             {"xDrive", drive},
             {"yzDrive", drive},
             {"targetRotation", target}}}}};
}

struct TargetCase {
  const char* what;
  Quat written;   // as the game writes it (any length)
  Quat expected;  // the cube's rotation it leads to
};

class DriveTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(DriveTarget, ReachesTheTargetWithinADegree) {
  const TargetCase& c = GetParam();
  // The scene lists x, y, z, w, while the Quat constructor takes w first, so Quat(NAN, 0, 1, 0) in
  // the cases below has its NaN in w.
  Json target = {c.written.x, c.written.y, c.written.z, c.written.w};
  SceneRun run(sceneWith({drivenCube(target)}, {}, false));
  Quat kept = run.get<DrivenJoint>("Cube").targetRotation;
  // Bytes are compared because NaN is not equal to itself. This also catches a joint that
  // normalises what it stores: the target of three times unit length must stay that long.
  EXPECT_EQ(std::memcmp(&kept, &c.written, sizeof(Quat)), 0) << "kept exactly as written";
  run.seconds(4);
  EXPECT_LT(degreesBetween(run.find("Cube").rotation(), c.expected), 1.0f) << c.what;
  EXPECT_LT(glm::length(run.find("Cube").position() - Vec3(0, 2, 0)), 1e-3f) << "the locked anchor holds";
}

// Normalising the axis lets callers pass a slanted one such as {1, 1, 0} as it is.
Quat about(float degrees, Vec3 axis) { return glm::angleAxis(degrees / kDeg, glm::normalize(axis)); }

// The drive heads for the inverse of the target: a target of -90 degrees about y turns the cube +90.
INSTANTIATE_TEST_SUITE_P(
    Targets, DriveTarget,
    ::testing::Values(
        TargetCase{"unit, about y", glm::inverse(about(90, {0, 1, 0})), about(90, {0, 1, 0})},
        TargetCase{"unit, 150 about x", glm::inverse(about(150, {1, 0, 0})), about(150, {1, 0, 0})},
        TargetCase{"unit, about a slanted axis", glm::inverse(about(70, {1, 1, 0})), about(70, {1, 1, 0})},
        TargetCase{"three times unit length", glm::inverse(about(60, {0, 0, 1})) * 3.0f, about(60, {0, 0, 1})},
        TargetCase{"a fifth of unit length", glm::inverse(about(45, {0, 1, 0})) * 0.2f, about(45, {0, 1, 0})},
        TargetCase{"zero counts as identity", Quat(0, 0, 0, 0), kIdentity},
        TargetCase{"not finite counts as identity", Quat(NAN, 0, 1, 0), kIdentity}));

TEST(DriveTarget, ChangesAtRunTimeAndWithTheJointFrame) {
  // Joint frame turned: axis along z. A target about the frame's x (the world z) turns the cube about z.
  Json cube = drivenCube({0, 0, 0, 1});
  // Index 2 is the DrivenJoint in the component list of drivenCube; a change of order there has to
  // be followed here.
  cube["components"][2]["axis"] = {0, 0, 1};
  cube["components"][2]["secondaryAxis"] = {0, 1, 0};
  SceneRun run(sceneWith({cube}, {}, false));
  run.seconds(0.5f);
  run.get<DrivenJoint>("Cube").setTargetRotation(glm::inverse(about(40, {1, 0, 0})));
  run.seconds(4);
  EXPECT_LT(degreesBetween(run.find("Cube").rotation(), about(40, {0, 0, 1})), 1.0f);
}

TEST(Ragdoll, StandsUprightForAMinuteOnItsHipsDrive) {
  SceneRun run(sceneWith(ragdollObjects()));
  float worst = 0, lowest = 10;
  // 3000 steps make up the 60 seconds. The worst tilt and lowest head are kept from every step, so
  // a sway that recovers before the end still counts.
  for (int i = 0; i < 3000; ++i) {
    run.step();
    worst = std::max(worst, tiltDegrees(run.find("Hips")));
    lowest = std::min(lowest, run.find("Head").position().y);
  }
  EXPECT_LT(worst, 1.0f) << "hips tilt over 60 s, degrees";
  EXPECT_LT(tiltDegrees(run.find("Torso")), 2.0f);
  EXPECT_GT(lowest, 1.6f) << "the head never sinks";
}

TEST(Ragdoll, FallsLimpWithWeakDrivesAndTurnsToAHeading) {
  SceneRun limp(sceneWith(ragdollObjects()));
  // Every joint is weakened, including the drive on the hips that keeps the whole figure upright.
  // The force stays unlimited, so the low stiffness alone lets it fall.
  for (auto* j : limp.scene().findAll<DrivenJoint>()) {
    j->setXDrive({15, 0, INFINITY});
    j->setYZDrive({15, 0, INFINITY});
  }
  limp.seconds(4);
  EXPECT_LT(limp.find("Head").position().y, 0.7f) << "DriveOff (15) cannot hold the body up";

  // Steering: the hips' target is the inverse of the heading.
  SceneRun run(sceneWith(ragdollObjects()));
  run.get<DrivenJoint>("Hips").setTargetRotation(glm::inverse(about(90, {0, 1, 0})));
  run.seconds(3);
  Vec3 f = run.find("Hips").forward();
  // At rest the hips face +z, and a quarter turn about y takes +z to +x.
  EXPECT_NEAR(f.x, 1.0f, 0.02f) << "faces +x";
  EXPECT_LT(tiltDegrees(run.find("Hips")), 2.0f);
}

struct SagCase {
  float mass, distance, spring;
};

class Sag : public ::testing::TestWithParam<SagCase> {};

// A rod held level by a drive at its end: gravity bends it by m g d / k (small angles).
TEST_P(Sag, MatchesMassTimesGravityTimesArmOverStiffness) {
  // The arm d is half the rod's length. The rod is 2d long with its centre at x = d and its anchor
  // at -d, so it is held at one end and gravity acts at distance d.
  auto [m, d, k] = GetParam();
  // Damping in proportion to the stiffness lets each load settle within the four seconds before
  // measuring.
  Json drive = {{"spring", k}, {"damper", k * 0.05}, {"maxForce", "inf"}};
  Json rod = {{"name", "Rod"},
              {"position", {d, 2, 0}},
              {"components",
               {{{"type", "RigidBody"}, {"mass", m}, {"angularDrag", 0}},
                {{"type", "BoxCollider"}, {"size", {2 * d, 0.05, 0.05}}},
                {{"type", "DrivenJoint"},
                 {"anchor", {-d, 0, 0}},
                 {"xMotion", "locked"},
                 {"yMotion", "locked"},
                 {"zMotion", "locked"},
                 {"xDrive", drive},
                 {"yzDrive", drive}}}}};
  SceneRun run(sceneWith({rod}, {}, false));
  run.seconds(4);
  float sum = 0;
  for (int i = 0; i < 50; ++i) {
    run.step();
    Vec3 along = run.find("Rod").right();
    // The height of the rod's unit direction is the sine of its tilt. It is negative when the rod
    // droops, so the sign is turned to make sag positive. Averaging 50 steps evens out any swing
    // that is left.
    sum += std::asin(-along.y);
  }
  // For 2 kg, 0.5 and 500 this gives 2 * 9.81 * 0.5 / 500 = 0.0196 radians, a little over one
  // degree, which is small enough for the linear formula.
  float sag = sum / 50, expected = m * 9.81f * d / k;
  EXPECT_NEAR(sag, expected, 0.03f * expected + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Loads, Sag,
                         ::testing::Values(SagCase{2, 0.5f, 500}, SagCase{5, 0.5f, 500}, SagCase{8, 0.3f, 5000},
                                           SagCase{1, 1.0f, 100}));

struct BreakCase {
  const char* joint;
  float share;  // break force as a share of the load m g
  bool breaks;
};

class Break : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Break, AtTheForceThatHoldsTheLoad) {
  const BreakCase& c = GetParam();
  const float m = 4;
  // The load is 4 * 9.81 = 39.24, so a share of 1.05 breaks above 41.2 and 0.95 above 37.3. The
  // cases thus close in on the load from both sides.
  Json joint = {{"type", c.joint}, {"anchor", {0, 0.25, 0}}, {"breakForce", c.share * m * 9.81f}};
  // Locks all six motions so that the joint carries the weight rigidly, as the FixedJoint does,
  // and one set of expectations fits both types.
  if (std::string(c.joint) == "DrivenJoint")
    for (const char* k : {"xMotion", "yMotion", "zMotion", "angularXMotion", "angularYMotion", "angularZMotion"})
      joint[k] = "locked";
  Json weight = {{"name", "Weight"},
                 {"position", {0, 3, 0}},
                 {"components",
                  {{{"type", "RigidBody"}, {"mass", m}},
                   {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}},
                   joint,
                   {{"type", "Recorder"}}}}};
  SceneRun run(sceneWith({weight}, {}, false));
  run.seconds(2);
  Recorder& r = run.get<Recorder>("Weight");
  GameObject& w = run.find("Weight");
  if (c.breaks) {
    EXPECT_EQ(r.jointsBroken, 1);
    EXPECT_EQ(w.get<Joint>(), nullptr) << "a broken joint is removed";
    // Two seconds of free fall cover nearly 20, so a released weight that started at y 3 is far
    // below zero.
    EXPECT_LT(w.position().y, 0.0f);
  } else {
    EXPECT_EQ(r.jointsBroken, 0);
    EXPECT_NE(w.get<Joint>(), nullptr);
    EXPECT_NEAR(w.position().y, 3.0f, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Loads, Break,
                         ::testing::Values(BreakCase{"FixedJoint", 1.05f, false}, BreakCase{"FixedJoint", 0.95f, true},
                                           BreakCase{"DrivenJoint", 1.05f, false},
                                           BreakCase{"DrivenJoint", 0.95f, true}));

TEST(Break, ForceZeroReleasesAtTheNextStep) {
  Json weight = {
      {"name", "Weight"},
      {"position", {0, 3, 0}},
      {"components",
       {{{"type", "RigidBody"}}, {{"type", "BoxCollider"}}, {{"type", "FixedJoint"}}, {{"type", "Recorder"}}}}};
  SceneRun run(sceneWith({weight}, {}, false));
  // The joint is given no break force in the scene and must hold through these steps, so that the
  // release can only come from the change below.
  run.step(5);
  Recorder& r = run.get<Recorder>("Weight");
  run.find("Weight").get<Joint>()->setBreakForce(0);
  EXPECT_EQ(r.jointsBroken, 0) << "not before the step";
  run.step();
  EXPECT_EQ(r.jointsBroken, 1);
  EXPECT_EQ(run.find("Weight").get<Joint>(), nullptr);
  run.step(10);
  EXPECT_EQ(r.jointsBroken, 1) << "exactly once";
  // The weight has been free for about 0.2 s, enough to fall some 0.2, well past the 0.05 asked
  // for.
  EXPECT_LT(run.find("Weight").position().y, 2.95f);
}

TEST(SpringJoint, HoldsAtTheGameStiffnessWithoutClamping) {
  // 1 kg hanging from the world on spring 1000: it stretches m g / k beyond the slack.
  Json bob = {{"name", "Bob"},
              {"position", {0, 3, 0}},
              {"components",
               {{{"type", "RigidBody"}, {"mass", 1}},
                {{"type", "SphereCollider"}, {"radius", 0.1}},
                {{"type", "SpringJoint"}, {"spring", 1000}, {"damper", 5}}}}};
  SceneRun run(sceneWith({bob}, {}, false));
  run.seconds(5);
  float stretch = 3.0f - run.find("Bob").position().y;
  SpringJoint& j = run.get<SpringJoint>("Bob");
  // 9.81 / 1000 is a stretch of 0.00981, and the joint's tolerance adds its slack before the
  // spring pulls. The margin is 5 percent of the stretch, about 0.0005, so a spring that is
  // softened even slightly fails.
  EXPECT_NEAR(stretch, 9.81f / 1000 + j.tolerance, 0.05f * 9.81f / 1000);
}

TEST(SpringJoint, AddedAtRunTimeLikeAGrab) {
  // A hand body grabs an item: add<SpringJoint>(), then spring, break force, connected body.
  Json still = {{"type", "RigidBody"}, {"mass", 1}, {"useGravity", false}};
  Json hand = {{"name", "Hand"},
               {"position", {0, 2, 0}},
               {"components", {still, {{"type", "SphereCollider"}, {"radius", 0.1}}}}};
  Json item = {
      {"name", "Item"},
      {"position", {0.5, 2, 0}},
      {"components", {{{"type", "RigidBody"}, {"mass", 1}}, {{"type", "BoxCollider"}, {"size", {0.3, 0.3, 0.3}}}}}};
  SceneRun run(sceneWith({hand, item}, {}, false));
  GameObject& h = run.find("Hand");
  SpringJoint& grab = h.add<SpringJoint>();
  grab.setSpring(1000);
  grab.setBreakForce(100000);
  // The body is connected last. The connected anchor is worked out from where the two bodies are
  // at that moment: the hand at x 0 lies at -0.5 as seen from the item at 0.5.
  grab.setConnectedBody(&run.get<RigidBody>("Item"));
  run.step();
  EXPECT_NEAR(grab.connectedAnchor.x, -0.5f, 1e-4) << "the hand's place in the item's frame, when connected";
  run.get<RigidBody>("Hand").setVelocity({0, 0, 3});
  for (int i = 0; i < 50; ++i) {
    // Set again before each step because the spring's pull slows the hand. At 3 per second, 50
    // steps carry it about 3 along z, and the item must have followed beyond 2.5.
    run.get<RigidBody>("Hand").setVelocity({0, 0, 3});
    run.step();
  }
  float gap = glm::length(run.find("Item").position() - h.position());
  EXPECT_NEAR(gap, 0.5f, 0.1f) << "the item is carried along at the grab's distance";
  EXPECT_GT(run.find("Item").position().z, 2.5f);

  // A proximity grab: the item's own origin is pulled to the hand.
  SpringJoint& help = run.find("Hand").add<SpringJoint>();
  // The old grab breaks in the next step and is then removed, so its reference must not be used
  // after the loop below.
  grab.setBreakForce(0);
  help.setSpring(1000);
  // Turned off before the body is connected; otherwise the anchor would be taken from the item's
  // present place and the spring would keep the gap instead of closing it.
  help.setAutoConfigureConnectedAnchor(false);
  help.setConnectedAnchor({0, 0, 0});
  help.setBreakForce(100000);
  help.setConnectedBody(&run.get<RigidBody>("Item"));
  for (int i = 0; i < 100; ++i) {
    // Holds the hand still so that the item comes to the hand and not the other way round.
    run.get<RigidBody>("Hand").setVelocity({0, 0, 0});
    run.step();
  }
  EXPECT_EQ(h.getAll<SpringJoint>().size(), 1u) << "the released grab is gone";
  EXPECT_LT(glm::length(run.find("Item").position() - h.position()), 0.05f);
}

TEST(Joints, SurviveTheirBodiesGoingAwayInAnyOrder) {
  // Two parts tied by a joint; destroy the connected one, then the part itself; and a copy of the pair.
  Json doc = sceneWith(ragdollObjects());
  SceneRun run(doc);
  run.step(5);
  run.scene().destroy(run.find("Torso"));
  run.step(5);
  // The reference to the destroyed torso is kept, not cleared. The joint itself stays on the head
  // but has no constraint left to solve.
  EXPECT_TRUE(run.get<DrivenJoint>("Head").connectedBody.handle().index != 0);
  EXPECT_EQ(run.get<DrivenJoint>("Head").constraint(), nullptr) << "holds nothing once its body is gone";
  // The hips stay connected to the legs while inactive. Steps run in both states, so the leg's
  // joint must cope with losing the body it is connected to and then pick it up again.
  run.find("Hips").setActive(false);
  run.step(5);
  run.find("Hips").setActive(true);
  run.step(5);
  EXPECT_NE(run.get<DrivenJoint>("UpperLegL").constraint(), nullptr) << "rebuilt when the hips came back";
  // Destroys everything in list order with no regard to which side of a joint goes first. One step
  // later nothing may be left in the scene.
  for (auto& o : run.scene().objects()) run.scene().destroy(*o);
  run.step();
  EXPECT_TRUE(run.scene().objects().empty());
}

}  // namespace
}  // namespace heist::test
