// Bodies under gravity and forces, kinematic switching, the layer matrix: real scenes, stepped headless.
#include <cmath>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

// The rigid body comes first in the component list, and the force tests rely on that when they
// overwrite components[0] and keep the collider. With the default radius, a ball at rest on the
// ground (top at y = 0) has its centre at 0.25, the height many checks below look for.
Json ballAt(const std::string& name, Vec3 p, float radius = 0.25f, int layer = 0) {
  return {{"name", name},
          {"layer", layer},
          {"position", {p.x, p.y, p.z}},
          {"components", {{{"type", "RigidBody"}, {"mass", 1}}, {{"type", "SphereCollider"}, {"radius", radius}}}}};
}

struct FallCase {
  float step;
  int substeps;
};

class FreeFall : public ::testing::TestWithParam<FallCase> {};

// Semi-implicit Euler at substep h: after n substeps v = -g n h and y = y0 - g h^2 n (n + 1) / 2, which
// differs from the continuous y0 - g t^2 / 2 by g h t / 2.
TEST_P(FreeFall, MatchesTheFormula) {
  auto [step, substeps] = GetParam();
  SceneRun run(sceneWith({ballAt("Ball", {0, 100, 0})}, {{"substeps", substeps}}, false), step);
  const float g = 9.81f;
  run.seconds(1.0f);
  // Time is taken from the steps really run, since seconds() rounds to whole steps.
  float t = float(run.steps()) * step;
  double h = step / substeps;
  double n = double(run.steps()) * substeps;
  // For a step of 0.02 with 2 substeps, h = 0.01 and n = 100, so the ball should be at 100 - 9.81
  // * 0.0001 * 5050 = 95.046. The continuous formula gives 95.095, and that gap of 0.049 is the g
  // h t / 2 allowed for below.
  double discrete = 100.0 - g * h * h * n * (n + 1) / 2;
  float y = run.find("Ball").position().y;
  EXPECT_NEAR(y, discrete, 2e-3);
  EXPECT_NEAR(y, 100.0 - 0.5 * g * t * t, g * h * t / 2 + 2e-3);
  // Each substep adds g h, so the speed depends on the elapsed time and not on how it was divided.
  EXPECT_NEAR(run.get<RigidBody>("Ball").velocity().y, -g * t, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(StepSettings, FreeFall,
                         ::testing::Values(FallCase{0.02f, 1}, FallCase{0.02f, 2}, FallCase{0.02f, 4},
                                           FallCase{0.01f, 1}, FallCase{0.04f, 2}));

TEST(Forces, EachModeChangesVelocityAsItShould) {
  // 2 kg ball, gravity off: one step after each kind of push.
  Json ball = ballAt("Ball", {0, 5, 0});
  ball["components"][0] = {{"type", "RigidBody"}, {"mass", 2}, {"useGravity", false}};
  // The four speeds are 0.1, 0.2, 5 and 10: mass divides Force and Impulse, and the step length
  // scales Force and Acceleration.
  struct Case {
    ForceMode mode;
    float expected;  // velocity along x after one step for a push of 10
  } cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
               {ForceMode::Acceleration, 10.0f * 0.02f},
               {ForceMode::Impulse, 10.0f / 2},
               {ForceMode::VelocityChange, 10.0f}};
  for (const Case& c : cases) {
    // A fresh scene for each mode, so the ball starts at rest and no earlier push adds to the
    // result.
    SceneRun run(sceneWith({ball}, {}, false));
    RigidBody& rb = run.get<RigidBody>("Ball");
    rb.addForce({10, 0, 0}, c.mode);
    run.step();
    EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4) << int(c.mode);
    run.step();  // a continuous force lasts one step only
    EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4) << int(c.mode);
  }
}

TEST(Forces, AForceOnABodyThatLeavesPlayIsDropped) {
  // Pushed, then taken out of play before the step (set inactive, or destroyed): the push does not wait
  // for its return, and a destroyed body leaves nothing behind for the step to touch.
  Json ball = ballAt("Ball", {0, 5, 0});
  ball["components"][0] = {{"type", "RigidBody"}, {"mass", 2}, {"useGravity", false}};
  Json other = ballAt("Other", {3, 5, 0});
  other["components"][0] = {{"type", "RigidBody"}, {"mass", 2}, {"useGravity", false}};
  SceneRun run(sceneWith({ball, other}, {}, false));
  RigidBody& rb = run.get<RigidBody>("Ball");
  rb.addForce({10, 0, 0}, ForceMode::Force);
  rb.addTorque({0, 1, 0}, ForceMode::Acceleration);
  run.find("Ball").setActive(false);
  run.step();
  run.find("Ball").setActive(true);
  run.step();
  // Gravity is off, so a push kept over the inactive step would be the sole source of motion here;
  // that is why the comparison can be exact.
  EXPECT_EQ(rb.velocity(), Vec3(0.0f));
  EXPECT_EQ(rb.angularVelocity(), Vec3(0.0f));

  RigidBody& o = run.get<RigidBody>("Other");
  o.addForce({10, 0, 0}, ForceMode::Force);
  // Both bodies have a push pending when one is destroyed. The ball's reference rb must not be
  // used after the destroy below.
  rb.addForce({10, 0, 0}, ForceMode::Force);
  run.scene().destroy(run.find("Ball"));
  run.step();
  EXPECT_NEAR(o.velocity().x, 10.0f / 2 * 0.02f, 1e-4) << "the other body's push still counts";
}

TEST(Bodies, TransformWritesTeleportAndPhysicsOwnsThePose) {
  SceneRun run(sceneWith({ballAt("Ball", {0, 3, 0})}));
  GameObject& ball = run.find("Ball");
  RigidBody& rb = run.get<RigidBody>("Ball");
  run.step(10);
  EXPECT_LT(ball.position().y, 3.0f);
  ball.setPosition({5, 10, 5});
  // Checked before any step: writing the object's position has to reach the body at once, not at
  // the next step.
  EXPECT_EQ(rb.worldCenterOfMass(), Vec3(5, 10, 5));
  float vy = rb.velocity().y;
  run.step();
  EXPECT_NEAR(ball.position().x, 5.0f, 1e-5);
  EXPECT_NEAR(rb.velocity().y, vy - 9.81f * 0.02f, 1e-3) << "a teleport keeps the velocity";
  // From about 10 m, already falling at some 2 m/s, the ball lands after roughly 1.2 s, which
  // leaves the rest of the time to settle.
  run.seconds(3);
  EXPECT_NEAR(ball.position().y, 0.25f, 0.02f) << "rests on the ground";
}

TEST(Bodies, KinematicSwitchesBothWays) {
  SceneRun run(sceneWith({ballAt("Ball", {0, 10, 0})}));
  GameObject& ball = run.find("Ball");
  RigidBody& rb = run.get<RigidBody>("Ball");
  run.step(10);
  rb.setKinematic(true);
  // Read after the switch, so the exact comparison below covers just the time spent kinematic.
  float held = ball.position().y;
  run.seconds(1);
  EXPECT_EQ(ball.position().y, held) << "a kinematic body is not moved by physics";
  EXPECT_EQ(rb.velocity(), Vec3(0.0f));
  ball.setPosition({0, 8, 0});
  run.step();
  EXPECT_EQ(ball.position().y, 8.0f) << "it follows its object";
  rb.setKinematic(false);
  // Half a second from y = 8 drops the ball about 1.25 m, well clear of the ground, so no contact
  // disturbs the speed check.
  run.seconds(0.5f);
  EXPECT_NEAR(rb.velocity().y, -9.81f * 0.5f, 0.01f) << "dynamic again: falls";
  rb.addForce({1, 0, 0}, ForceMode::Impulse);
  // Read without a step in between: an impulse changes the velocity immediately, unlike a
  // continuous force.
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-5) << "mass restored: 1 N s moves 1 kg at 1 m/s";
}

TEST(Bodies, KinematicBodyPushesDynamicOnes) {
  Json pusher = {{"name", "Pusher"},
                 {"position", {-1, 0.5, 0}},
                 {"components", {{{"type", "RigidBody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}}}}};
  Json box = {{"name", "Box"},
              {"position", {0.6, 0.5, 0}},
              {"components", {{{"type", "RigidBody"}, {"mass", 1}}, {{"type", "BoxCollider"}, {"size", {0.2, 1, 1}}}}}};
  SceneRun run(sceneWith({pusher, box}));
  run.seconds(0.5f);
  GameObject& p = run.find("Pusher");
  // The box's near face is at 0.6 - 0.1 = 0.5, so the pusher meets it after about 33 of the 50
  // moves. The front ends at 1.0, which puts a pushed box's centre near 1.1; an untouched one
  // would still be at 0.6.
  for (int i = 0; i < 50; ++i) {
    p.setPosition(p.position() + Vec3(0.03f, 0, 0));  // its front goes from -0.5 to 1.0
    run.step();
  }
  EXPECT_GT(run.find("Box").position().x, 0.9f);
}

// boxLayer is the layer given to the falling ball. ignore is a list of layer pairs that are
// switched off, and the ground counts as layer 0.
struct LayerCase {
  const char* what;
  int boxLayer;
  Json ignore;
  bool fallsThrough;
};

class LayerMatrix : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerMatrix, SwitchedOffPairsDoNotCollide) {
  const LayerCase& c = GetParam();
  SceneRun run(sceneWith({ballAt("Ball", {0, 1, 0}, 0.25f, c.boxLayer)}, {{"ignoreLayerCollisions", c.ignore}}));
  // Long enough to tell the outcomes apart: a ball that lands touches down after about 0.4 s,
  // while one that passes through is some 10 m below the ground by the end.
  run.seconds(1.5f);
  float y = run.find("Ball").position().y;
  if (c.fallsThrough) {
    EXPECT_LT(y, -1.0f) << c.what;
  } else
    EXPECT_NEAR(y, 0.25f, 0.03f) << c.what;
}

// The pairs are unordered, and a pair naming just one of the two layers in contact has no effect:
// {2, 0} includes the ground's layer but not the ball's 10.
INSTANTIATE_TEST_SUITE_P(Pairs, LayerMatrix,
                         ::testing::Values(LayerCase{"no pairs off", 10, Json::array(), false},
                                           LayerCase{"10 with 0 off", 10, {{10, 0}}, true},
                                           LayerCase{"written the other way", 10, {{0, 10}}, true},
                                           LayerCase{"other pairs off only", 10, {{10, 11}, {2, 0}}, false},
                                           LayerCase{"same layer off", 0, {{0, 0}}, true}));

TEST(LayerMatrixAtRunTime, ChangingLayerOrMatrixTakesEffect) {
  SceneRun run(sceneWith({ballAt("Ball", {0, 0.5f, 0}, 0.25f, 10), ballAt("Other", {3, 0.5f, 0}, 0.25f, 10)}));
  run.seconds(1);
  ASSERT_NEAR(run.find("Ball").position().y, 0.25f, 0.03f);
  // Nothing is in layer 14 yet, so this alone changes no contact; the ball loses its support when
  // it moves to that layer.
  run.physics().setLayerCollision(14, 0, false);
  run.find("Ball").setLayer(14);  // as a woken brick does
  run.seconds(1);
  EXPECT_LT(run.find("Ball").position().y, -1.0f);
  EXPECT_NEAR(run.find("Other").position().y, 0.25f, 0.03f);
  // The other ball is already resting on the ground, so its existing pair has to be dropped, not
  // merely new ones refused.
  run.physics().setLayerCollision(10, 0, false);
  run.seconds(1);
  EXPECT_LT(run.find("Other").position().y, -1.0f) << "a matrix change reaches pairs already formed";
}

// The ground's own layer changed after many quiet steps (a fixed collider, not a body), then changed back:
// the ball falls through while the pair is off and the other ball, dropped later, lands again.
TEST(LayerMatrixAtRunTime, AFixedColliderChangingLayerTakesEffect) {
  SceneRun run(sceneWith({ballAt("Ball", {0, 0.5f, 0}, 0.25f, 10)}));
  // Switched off while the ground is still in layer 0, so the ball can settle first and the later
  // fall comes from the ground's layer change alone.
  run.physics().setLayerCollision(10, 3, false);
  run.seconds(2);
  ASSERT_NEAR(run.find("Ball").position().y, 0.25f, 0.03f);
  run.find("Ground").setLayer(3);
  run.seconds(1);
  EXPECT_LT(run.find("Ball").position().y, -1.0f);
  run.find("Ground").setLayer(0);
  // Built in code rather than from the document, and in layer 10 like the first ball: it can land
  // only if the ground's return to layer 0 took effect.
  GameObject& other = run.scene().create("Other");
  other.setLayer(10);
  other.setPosition(Vec3(3, 0.5f, 0));
  other.add<SphereCollider>().setRadius(0.25f);
  other.add<RigidBody>();
  run.seconds(1);
  EXPECT_NEAR(other.position().y, 0.25f, 0.03f);
}

TEST(Bodies, TemplatesHaveNoBodiesAndCopiesDo) {
  Json doc = sceneWith({});
  doc["templates"] = {ballAt("Proto", {0, 2, 0})};
  SceneRun run(doc);
  GameObject* proto = nullptr;
  // The template is looked up in the scene's object list, which holds templates along with live
  // objects.
  for (auto& o : run.scene().objects())
    if (o->name() == "Proto") proto = o.get();
  ASSERT_TRUE(proto);
  EXPECT_FALSE(proto->get<RigidBody>()->inWorld());
  GameObject& copy = run.scene().instantiate(*proto, Vec3(1, 2, 0), kIdentity);
  EXPECT_TRUE(copy.get<RigidBody>()->inWorld());
  run.seconds(1);
  EXPECT_NEAR(copy.position().y, 0.25f, 0.03f);
  EXPECT_NEAR(copy.position().x, 1.0f, 1e-3);
  // The exact height shows that the template neither fell nor followed its copy during that
  // second.
  EXPECT_EQ(proto->position().y, 2.0f);
}

TEST(Bodies, CompoundOfChildCollidersFallsAsOne) {
  // A dumbbell: body on the root, two spheres on children, nothing on the root's own object.
  Json bell = {
      {"name", "Bell"},
      {"position", {0, 2, 0}},
      {"components", {{{"type", "RigidBody"}, {"mass", 2}}}},
      {"children",
       {{{"name", "A"}, {"position", {-0.5, 0, 0}}, {"components", {{{"type", "SphereCollider"}, {"radius", 0.2}}}}},
        {{"name", "B"}, {"position", {0.5, 0, 0}}, {"components", {{{"type", "SphereCollider"}, {"radius", 0.2}}}}}}}};
  SceneRun run(sceneWith({bell}));
  run.seconds(2);
  // The spheres sit level with the root, so a flat landing leaves the root at their radius, 0.2.
  EXPECT_NEAR(run.find("Bell").position().y, 0.2f, 0.03f);
  EXPECT_NEAR(run.scene().findPath("Bell/A")->position().y, 0.2f, 0.03f) << "children ride with the body";
  // The child has no body of its own; its collider must report the one on the parent.
  EXPECT_EQ(run.scene().findPath("Bell/A")->get<Collider>()->attachedRigidBody(), &run.get<RigidBody>("Bell"));
}

}  // namespace
}  // namespace heist::test

namespace heist::test {
namespace {

TEST(Bodies, RestingBodiesSleepAndWakeWhenTouched) {
  Json box = {{"name", "Box"},
              {"position", {0, 0.25, 0}},
              {"components", {{{"type", "RigidBody"}}, {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}}}};
  SceneRun run(sceneWith({box}));
  RigidBody& rb = run.get<RigidBody>("Box");
  run.seconds(3);
  EXPECT_TRUE(rb.isSleeping()) << "at rest for over two seconds";
  // Sleep clears the velocity completely, so no residue from the solver is tolerated.
  EXPECT_EQ(rb.velocity(), Vec3(0.0f));
  // Pushing a sleeping body has to wake it at once, before a step runs. At 3 m/s upwards the box
  // gains about 0.4 m in the ten steps below.
  rb.addForce({0, 3, 0}, ForceMode::VelocityChange);
  EXPECT_FALSE(rb.isSleeping());
  run.step(10);
  EXPECT_GT(run.find("Box").position().y, 0.3f);
  // The box is still rising here, at about 3 - 9.81 * 0.2 = 1 m/s. Ending lower five steps after
  // waking therefore shows that sleep discarded that speed: had it been kept, the box would have
  // climbed further.
  rb.sleep();
  float y = run.find("Box").position().y;
  run.step(5);
  EXPECT_EQ(run.find("Box").position().y, y) << "put to sleep in mid-air, it stays until woken";
  rb.wakeUp();
  run.step(5);
  EXPECT_LT(run.find("Box").position().y, y);
}

}  // namespace
}  // namespace heist::test
