// Bricks, the clearing sphere and the car stabiliser in real simulated scenes.
#include <cmath>

#include "props_fixture.h"

namespace heist::test {
namespace {

// --- Bricks at rest ---

struct RestCase {
  const char* name;
  float speed;   // units per second, along x, with gravity off
  float height;  // world y
  // This and the next two fields are the state expected after a single step.
  bool kinematic;
  int layer;
  bool collider;
};

class BrickRest : public ::testing::TestWithParam<RestCase> {};

// Speed is judged first: 0.01 freezes the brick and 0.02 leaves it loose at any height tried here.
// Height then decides how it freezes. Below 0.5 it also moves to layer 0 and loses its collider,
// while at exactly 0.5 it keeps both.
TEST_P(BrickRest, FreezesOrSettlesInTheStepItIsSlowEnough) {
  const RestCase& c = GetParam();
  Json b = brick("Brick", {0, c.height, 0});
  // Index 0 is the RigidBody in the list that brick() builds, so this depends on that order.
  // Without gravity the speed stays the one the case gives.
  b["components"][0]["useGravity"] = false;
  PropsScene run(Json::array({b}));
  RigidBody& body = run.body("Brick");
  body.setVelocity({c.speed, 0, 0});
  run.step();
  EXPECT_EQ(body.isKinematic, c.kinematic);
  EXPECT_EQ(run.find("Brick").layer(), c.layer);
  EXPECT_EQ(run.find("Brick").get<BoxCollider>()->enabled, c.collider);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrickRest,
                         ::testing::Values(RestCase{"SlidingAt002StaysLoose", 0.02f, 2.0f, false, 10, true},
                                           RestCase{"At001Freezes", 0.01f, 2.0f, true, 10, true},
                                           RestCase{"StillFreezes", 0.0f, 2.0f, true, 10, true},
                                           RestCase{"AtExactlyHalfStaysOnLayer10", 0.0f, 0.5f, true, 10, true},
                                           RestCase{"At049Settles", 0.0f, 0.49f, true, 0, false},
                                           RestCase{"SlowBelowHalfSettles", 0.01f, 0.2f, true, 0, false},
                                           RestCase{"FastBelowHalfStaysLoose", 0.02f, 0.2f, false, 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bricks, SlidingAt002StaysLooseStepAfterStep) {
  Json b = brick("Brick", {0, 2, 0});
  b["components"][0]["useGravity"] = false;
  PropsScene run(Json::array({b}));
  run.body("Brick").setVelocity({0.02f, 0, 0});
  run.step(50);
  EXPECT_FALSE(run.body("Brick").isKinematic);
  // 50 steps of 0.02 s at 0.02 units a second make 0.02 units. Arriving there shows the brick was
  // neither frozen nor slowed on the way.
  EXPECT_NEAR(run.find("Brick").position().x, 0.02f * 50 * 0.02f, 1e-3f);
}

// These bricks are perfectly still, so the layer is all that keeps them from freezing.
TEST(Bricks, OnlyTheLooseLayerFreezes) {
  for (int layer : {14, 0, 11}) {
    Json b = brick("Brick", {0, 2, 0});
    b["layer"] = layer;
    b["components"][0]["useGravity"] = false;
    PropsScene run(Json::array({b}));
    run.step(3);
    EXPECT_FALSE(run.body("Brick").isKinematic) << layer;
    EXPECT_EQ(run.find("Brick").layer(), layer);
  }
}

TEST(Bricks, ADroppedBrickSettlesOnTheGroundWithItsColliderOff) {
  PropsScene run(Json::array({slab("Ground", 0.0f), brick("Brick", {0, 1.5f, 0})}));
  run.body("Brick").setVelocity({0, -1, 0});  // already falling: not at rest in its first step
  // 150 steps are 3 seconds, ample for a fall of 1.4 units and for coming to rest. The brick ends
  // with its centre at 0.1, half its height, which is below 0.5 and so settles it. Being kinematic
  // by then, it does not drop through the ground once its collider is off.
  run.step(150);
  GameObject& b = run.find("Brick");
  EXPECT_TRUE(run.body("Brick").isKinematic);
  EXPECT_EQ(b.layer(), 0);
  EXPECT_FALSE(b.get<BoxCollider>()->enabled);
  EXPECT_NEAR(b.position().y, 0.1f, 0.03f);  // resting on the ground, not frozen in the air
}

// The wall's top is at 1, so the brick rests with its centre at 1.1. That is above the 0.5 limit,
// so it freezes but keeps layer 10 and its collider, and can carry further bricks.
TEST(Bricks, ABrickLandingOnAStackFreezesThereAndKeepsItsCollider) {
  PropsScene run(
      Json::array({slab("Ground", 0.0f), slab("Wall", 1.0f, {0, 0, 0}, {2, 1, 2}), brick("Brick", {0, 2.0f, 0})}));
  run.body("Brick").setVelocity({0, -1, 0});
  run.step(150);
  GameObject& b = run.find("Brick");
  EXPECT_TRUE(run.body("Brick").isKinematic);
  EXPECT_EQ(b.layer(), 10);
  EXPECT_TRUE(b.get<BoxCollider>()->enabled);
  EXPECT_NEAR(b.position().y, 1.1f, 0.03f);
}

// The physics-step hooks run before the world's step, so the brick is seen at rest before gravity
// has moved it. The 100 steps after that are 2 seconds, in which a loose brick would have fallen
// far below 3.
TEST(Bricks, AFrozenBrickStaysPutUnderGravity) {
  PropsScene run(Json::array({brick("Brick", {0, 3, 0})}));
  run.step();  // still in its first step: frozen in the air
  ASSERT_TRUE(run.body("Brick").isKinematic);
  run.step(100);
  EXPECT_NEAR(run.find("Brick").position().y, 3.0f, 1e-4f);
}

// Still, on layer 10 and at height 0.1, this brick meets every condition for settling except
// having a RigidBody.
TEST(Bricks, ABrickWithoutABodyDoesNothing) {
  Json b = {{"name", "Brick"},
            {"layer", 10},
            {"position", {0, 0.1, 0}},
            {"components", {{{"type", "BoxCollider"}, {"size", {0.4, 0.2, 0.2}}}, {{"type", "BrickKostil"}}}}};
  PropsScene run(Json::array({b}));
  run.step(3);
  EXPECT_EQ(run.find("Brick").layer(), 10);
  EXPECT_TRUE(run.find("Brick").get<BoxCollider>()->enabled);
}

// --- The clearing sphere ---

Json clearingSphere(Vec3 at, float radius) {
  // The collider is a trigger, so the sphere reports bricks without pushing them. It has no body
  // either: tests move it with setPosition and must step afterwards for the overlap to be noticed.
  return {{"name", "Sphere"},
          {"position", {at.x, at.y, at.z}},
          {"components",
           {{{"type", "SphereCollider"}, {"radius", radius}, {"isTrigger", true}}, {{"type", "destroyssphere"}}}}};
}

TEST(ClearingSphere, WakesAFrozenBrickWhichFallsAndFreezesAgainAfterLeaving) {
  // A brick frozen in the air above a wall; the sphere sweeps across it.
  PropsScene run(Json::array({slab("Ground", 0.0f), slab("Wall", 1.0f, {0, 0, 0}, {3, 1, 3}), brick("Brick", {0, 3, 0}),
                              clearingSphere({-4, 3, 0}, 0.8f)}));
  // One step freezes the brick where it hangs, since it starts with no velocity. The sphere is
  // still 4 units away.
  run.step();
  RigidBody& body = run.body("Brick");
  GameObject& b = run.find("Brick");
  ASSERT_TRUE(body.isKinematic);
  GameObject& sphere = run.find("Sphere");

  bool woken = false, leftMoving = false;
  // The sphere moves 0.1 a step from x = -4. With radius 0.8 against a brick 0.2 wide to either
  // side, it should touch near x = -1, after about 30 steps; the limit of 60 takes it well past
  // the brick.
  for (int i = 0; i < 60 && !woken; ++i) {
    sphere.setPosition(sphere.position() + Vec3(0.1f, 0, 0));
    run.step();
    // Layer 14 marks a brick the sphere has woken. Freezing applies to layer 10, so the brick
    // stays loose until it leaves the sphere and gets layer 10 back.
    woken = b.layer() == 14;
  }
  ASSERT_TRUE(woken) << "the sphere passed over the brick without waking it";
  EXPECT_FALSE(body.isKinematic);
  // The sphere stops where it is; the brick falls out of it.
  for (int i = 0; i < 100 && b.layer() == 14; ++i) {
    run.step();
    if (b.layer() == 14) {
      EXPECT_FALSE(body.isKinematic) << "froze inside the sphere";
    }
  }
  // The brick is falling when it gets layer 10 back, too fast to freeze in the air, so it goes on
  // down to the wall.
  leftMoving = b.layer() == 10;
  ASSERT_TRUE(leftMoving) << "never left the sphere";
  run.step(150);
  EXPECT_TRUE(body.isKinematic);
  EXPECT_EQ(b.layer(), 10);
  EXPECT_NEAR(b.position().y, 1.1f, 0.05f);  // on the wall, where it came to rest
}

TEST(ClearingSphere, AWokenBrickAtRestInsideTheSphereNeverFreezes) {
  PropsScene run(Json::array({slab("Ground", 0.0f), slab("Wall", 1.0f, {0, 0, 0}, {3, 1, 3}),
                              brick("Brick", {0, 1.1f, 0}), clearingSphere({-5, 1.1f, 0}, 1.0f)}));
  run.step();
  ASSERT_TRUE(run.body("Brick").isKinematic);
  // Put straight over the brick, which already lies at rest on the wall at 1.1. For the next 100
  // steps its speed would let it freeze, and layer 14 is what prevents it.
  run.find("Sphere").setPosition({0, 1.1f, 0});
  run.step(100);
  EXPECT_EQ(run.find("Brick").layer(), 14);
  EXPECT_FALSE(run.body("Brick").isKinematic);
  // The sphere moves away: loose again, and it freezes at rest where it lies.
  run.find("Sphere").setPosition({-5, 1.1f, 0});
  run.step(30);
  EXPECT_EQ(run.find("Brick").layer(), 10);
  EXPECT_TRUE(run.body("Brick").isKinematic);
}

TEST(ClearingSphere, ALooseBrickFallingThroughIsNotWoken) {
  PropsScene run(Json::array({slab("Ground", 0.0f), brick("Brick", {0, 3, 0}), clearingSphere({0, 1.5f, 0}, 0.8f)}));
  // Without this push the brick would freeze in its first step and never reach the sphere.
  run.body("Brick").setVelocity({0, -1, 0});
  bool sawWoken = false;
  for (int i = 0; i < 120; ++i) {
    run.step();
    // Looked at after each step, because a woken brick returns to layer 10 on leaving and a check
    // at the end would miss it.
    sawWoken = sawWoken || run.find("Brick").layer() == 14;
  }
  EXPECT_FALSE(sawWoken);
}

TEST(ClearingSphere, OtherLayersAndBodilessCollidersAreIgnored) {
  Json other = brick("Crate", {0, 3, 0});
  other["layer"] = 11;
  Json post = {{"name", "Post"},
               {"layer", 10},
               {"position", {0, 3, 1}},
               {"components", {{{"type", "BoxCollider"}, {"size", {0.2, 0.2, 0.2}}}}}};
  PropsScene run(Json::array({other, post, clearingSphere({-5, 3, 0}, 1.5f)}));
  // A brick on layer 11 does not freeze by itself, so it is frozen by hand. The layer is then the
  // one thing that sets it apart from a brick the sphere would wake. The post is the reverse:
  // right layer, no body.
  run.body("Crate").setKinematic(true);
  run.step();
  run.find("Sphere").setPosition({0, 3, 0});
  run.step(5);
  EXPECT_EQ(run.find("Crate").layer(), 11);
  EXPECT_TRUE(run.body("Crate").isKinematic);
  EXPECT_EQ(run.find("Post").layer(), 10);
}

TEST(ClearingSphere, EachBrickItBreaksLooseIsCountedAndBurstsTheBreakEffectWhichLeavesNothing) {
  // Three bricks frozen in the air; the sphere sweeps along them. The game controller names the effect.
  Json controller = {{"name", "Main"},
                     {"components", Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}},
                                                 {{"type", "Main"}, {"blockDestroyBarticle", "dust"}}})}};
  Json objects = Json::array({controller, clearingSphere({-4, 3, 0}, 0.6f)});
  // Bricks at x = 0, 2 and 4 are far enough apart that a sphere of radius 0.6 cannot touch two at
  // once, as it would need a spacing of 1.6 or less. Moving 0.1 a step from -4, it meets them
  // about 20 steps apart, all within the 80 steps below.
  for (int i = 0; i < 3; ++i) objects.push_back(brick("Brick" + std::to_string(i), {float(i) * 2.0f, 3, 0}));
  Json dust = {{"name", "Dust"},
               {"id", "dust"},
               {"components", {{{"type", "ParticleEmitter"}, {"burst", 6}, {"lifetime", 0.3}, {"speed", 2}}}}};
  // The last argument gives the scene a save store, which it needs because it holds a game
  // controller. The template's id, dust, is what the controller's field refers to.
  PropsScene run(objects, Json::array({dust}), true);
  run.step();
  const Main& main = *run.find("Main").get<Main>();
  ParticleSystem& effects = *ParticleSystem::of(run.scene());
  GameObject& sphere = run.find("Sphere");
  std::vector<int> counts;
  for (int i = 0; i < 80; ++i) {
    sphere.setPosition(sphere.position() + Vec3(0.1f, 0, 0));
    run.step();
    // Notes the count when it changes, so a jump from 1 to 3 would show up as a missing 2. The
    // first pass always notes a value, normally the 0 from before any break, which has no burst to
    // look for.
    if (counts.empty() || counts.back() != main.blocksBreaked) {
      counts.push_back(main.blocksBreaked);
      if (main.blocksBreaked == 0) continue;
      // The burst is born in the step the brick broke loose, where it stood.
      const std::string name = "Brick" + std::to_string(main.blocksBreaked - 1);
      bool near = false;
      for (const ParticleEmitter* e : effects.shown())
        near = near || glm::distance(e->object().position(), run.find(name).position()) < 0.2f;
      EXPECT_TRUE(near) << name;
      // Each burst has 6 particles, so any other remainder would mean a partial burst or a stray
      // particle. A burst lives 0.3 s, or 15 steps, and is gone before the next brick breaks.
      EXPECT_EQ(effects.aliveParticles() % 6, 0u);
    }
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3})) << "one break per brick, one at a time";
  // 30 steps are 0.6 s, twice the lifetime of the last burst.
  run.step(30);
  EXPECT_EQ(effects.aliveParticles(), 0u);
  EXPECT_TRUE(run.scene().findAll<ParticleEmitter>().empty()) << "every finished effect removed its object";
}

// --- The car ---

float tiltDegrees(const GameObject& car) {
  // The y part of the turned up vector is the cosine of the tilt, whatever the heading: 40 degrees
  // gives about 0.766. Rounding can push it just past 1, where acos would return NaN, hence the
  // clamp.
  const Vec3 up = car.rotation() * Vec3(0, 1, 0);
  return glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
}

float headingDegrees(const GameObject& o) {
  // Measured from +z towards +x, so facing +x gives 90. The result lies between -180 and 180, and
  // differences between headings have to be wrapped.
  const Vec3 f = o.rotation() * Vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}

struct CarCase {
  const char* name;
  Vec3 carEuler;  // degrees
  float playerHeading;
};

class Car : public ::testing::TestWithParam<CarCase> {};

TEST_P(Car, TippedFortyDegreesIsLevelWithinADegreeAfterSeventeenSteps) {
  const CarCase& c = GetParam();
  PropsScene run(Json::array({slab("Ground", 0.0f),
                              {{"name", "Player"},
                               {"id", "player"},
                               {"position", {3, 1, 0}},
                               {"rotation", {{"euler", {0, c.playerHeading, 0}}}}},
                              {{"name", "Car"},
                               {"position", {0, 1.5, 0}},
                               {"rotation", {{"euler", {c.carEuler.x, c.carEuler.y, c.carEuler.z}}}},
                               {"components",
                                {{{"type", "RigidBody"}, {"mass", 800}},
                                 {{"type", "BoxCollider"}, {"size", {2, 1, 4}}},
                                 {{"type", "carkostil"}, {"player", "player"}}}}}}));
  GameObject& car = run.find("Car");
  ASSERT_NEAR(tiltDegrees(car), 40.0f, 0.5f);
  run.step(16);
  EXPECT_GT(tiltDegrees(car), 1.0f);  // not there a step early by much: the blend is a fifth a step
  run.step();
  EXPECT_LT(tiltDegrees(car), 1.1f);
  run.step(30);
  EXPECT_LT(tiltDegrees(car), 0.05f);
  // The remainder brings the difference into -180 to 180. A heading of -180 against a player at
  // 170 differs by -350, which becomes the true 10.
  float d = std::remainder(headingDegrees(car) - c.playerHeading, 360.0f);
  EXPECT_NEAR(d, 0.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Tilts, Car,
                         ::testing::Values(CarCase{"RolledSameHeading", {0, 0, 40}, 0},
                                           CarCase{"PitchedSameHeading", {40, 30, 0}, 30},
                                           CarCase{"RolledHeadingBehind", {0, 170, 40}, 170}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no body, gravity cannot turn the car, so a change in tilt could come only from the
// stabiliser. Had it acted, 20 steps would have left under half a degree of the 40.
TEST(CarStabiliser, WithoutAPlayerDoesNothing) {
  PropsScene run(Json::array(
      {{{"name", "Car"}, {"rotation", {{"euler", {0, 0, 40}}}}, {"components", {{{"type", "carkostil"}}}}}}));
  run.step(20);
  EXPECT_NEAR(tiltDegrees(run.find("Car")), 40.0f, 1e-3f);
}

}  // namespace
}  // namespace heist::test
