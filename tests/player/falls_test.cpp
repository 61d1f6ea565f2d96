// Falls, steps and walls in real headless physics. A robber dropped from a height lands on the ground,
// never through it, and stands again by itself within three seconds; one that runs off the edge of the
// world is put back at its spawn at once, letting go of what it held; doorsteps and walls trip it but never
// let a part through or fling one faster than 100 units/s.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "hands/HandController.h"
#include "platform/physics/rigid_body.h"
#include "player/RagdollController.h"
#include "rig_world.h"

namespace heist::test {
using heist::testing::RigWorld;

namespace {

// A 5 kg crate as the island lays loot: the hands take it through the trigger ball over it.
nlohmann::json crateAt(Vec3 p) {
  return {{"id", "loot"},
          {"name", "Loot"},
          {"tag", "Object1"},
          {"position", {p.x, p.y, p.z}},
          {"components",
           {{{"type", "RigidBody"}, {"mass", 5}},
            {{"type", "BoxCollider"}, {"size", {1, 1, 1}}},
            {{"type", "SphereCollider"}, {"isTrigger", true}, {"center", {0, 1.8, 0}}, {"radius", 1.3}},
            {{"type", "HandHelper"}}}}};
}

bool holding(const RagdollController& p) { return p.GrabRight->hasJoint || p.GrabLeft->hasJoint; }

// What every frame of these scenes must keep: finite, not too fast, nothing under the ground's top.
struct Watch {
  float fastest = 0, lowest = 100;
  bool finite = true;
  void look(RigWorld& w) {
    for (RigidBody* b : w.scene().findAll<RigidBody>()) {
      if (!b->object().compareTag("Player")) continue;
      Vec3 p = b->object().position(), v = b->velocity();
      finite = finite && isFinite(p) && isFinite(v);
      fastest = std::max(fastest, glm::length(v));
      lowest = std::min(lowest, p.y);
    }
  }
};

struct DropCase {
  float height;
  bool carrying;
  const char* name;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
class Dropped : public ::testing::TestWithParam<DropCase> {};

TEST_P(Dropped, LandsOnTheGroundAndStandsAgainWithinThreeSeconds) {
  const DropCase c = GetParam();
  RigWorld w("scenes/test_flat.json", [&](nlohmann::json& doc) {
    RigWorld::objectWithId(doc, "player")["position"] = {0, c.height, 0};
    if (c.carrying) doc["objects"].push_back(crateAt({0, c.height + 1.8f, 2.6f}));
  });
  // A short drag while it falls makes the hands reach; the crate's trigger takes them, and the finger
  // stays down (knob centred) so nothing lets go.
  w.drag({0, 1});
  w.frame();
  w.drag({0, 0});
  Watch watch;
  // Touch-down is the first frame a part comes within half a unit of the ground (a foot's contact with
  // the other foot in the air already counts as one for the controller).
  double touchedAt = -1, stoodAt = -1;
  w.run(8.0, [&] {
    watch.look(w);
    RagdollController& p = w.player();
    if (touchedAt < 0 && watch.lowest < 0.5f) touchedAt = w.time.time;
    if (touchedAt >= 0 && stoodAt < 0 && p.balanced && !p.GettingUp && w.hipsTilt() < 30) stoodAt = w.time.time;
  });
  std::printf("%s: touched down at %.2f s, stood %.2f s later, lowest part at y %.2f, fastest %.1f units/s%s\n", c.name,
              touchedAt, stoodAt - touchedAt, watch.lowest, watch.fastest,
              c.carrying ? (holding(w.player()) ? ", crate held" : ", crate dropped") : "");
  EXPECT_TRUE(watch.finite);
  EXPECT_LE(watch.fastest, 100.0f);
  EXPECT_GT(watch.lowest, -0.2f) << "a part went into the ground";
  ASSERT_GE(touchedAt, 0) << "never touched down";
  ASSERT_GE(stoodAt, 0) << "never stood again";
  EXPECT_LE(stoodAt - touchedAt, 3.0);
  // And it stays up once landed.
  EXPECT_TRUE(w.player().balanced);
  EXPECT_LT(w.hipsTilt(), 30.0f);
  EXPECT_GT(w.hips().position().y, 1.5f);
  if (c.carrying) {
    EXPECT_TRUE(holding(w.player())) << "the crate came loose";
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, Dropped,
                         ::testing::Values(DropCase{10, false, "ten"}, DropCase{20, false, "twenty"},
                                           DropCase{20, true, "twentyCarrying"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Off the edge of a small island with nothing below: put back where it started, holding nothing.
TEST(OffTheEdge, PutBackAtTheSpawnWithinASecondLettingGo) {
  RigWorld w("scenes/test_flat.json", [](nlohmann::json& doc) {
    nlohmann::json& ground = RigWorld::objectWithId(doc, "ground");
    ground["components"][0]["size"] = {12, 1, 12};
    RigWorld::objectWithId(doc, "player")["overrides"][""]["RagdollController"]["killHeight"] = -10;
    doc["objects"].push_back(crateAt({0, 0.5, 3.5f}));
  });
  w.run(0.5);
  RagdollController& p = w.player();
  Vec3 spawn = w.hips().position();
  w.drag({0, 150});
  double belowAt = -1, backAt = -1;
  bool heldBeforeFall = false;
  Watch watch;
  for (int i = 0; i < 60 * 6 && backAt < 0; ++i) {
    w.frame();
    watch.look(w);
    if (belowAt < 0) heldBeforeFall = heldBeforeFall || holding(p);
    if (belowAt < 0 && w.hips().position().y < -5) {
      belowAt = w.time.time;
      w.lift();
    }
    if (belowAt >= 0 && glm::length(Vec2(w.hips().position().x - spawn.x, w.hips().position().z - spawn.z)) < 1.0f)
      backAt = w.time.time;
  }
  ASSERT_TRUE(heldBeforeFall) << "the crate was never taken on the way";
  ASSERT_GE(belowAt, 0) << "never fell off";
  ASSERT_GE(backAt, 0) << "never put back";
  std::printf("off the edge: back at the spawn %.2f s after falling below the island\n", backAt - belowAt);
  EXPECT_LE(backAt - belowAt, 1.0);
  EXPECT_FALSE(holding(p)) << "still holding what it fell with";
  EXPECT_LT(glm::length(p.rb->velocity()), 1.0f) << "put back at rest";
  w.run(3.0, [&] { watch.look(w); });
  EXPECT_TRUE(p.balanced);
  EXPECT_LT(w.hipsTilt(), 30.0f);
  EXPECT_NEAR(w.hips().position().y, spawn.y, 0.6f);
  EXPECT_TRUE(watch.finite);
  EXPECT_LE(watch.fastest, 100.0f);
}

// Run at a doorstep and on into a wall, then let go: over the step, stopped by the wall, up again.
struct ObstacleCase {
  float share;
  const char* name;
};
void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.name; }
class Obstacles : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(Obstacles, OverADoorstepIntoAWallAndUpAgain) {
  RigWorld w("scenes/test_flat.json", [](nlohmann::json& doc) {
    doc["objects"].push_back({{"name", "Doorstep"},
                              {"tag", "Ground"},
                              {"position", {0, 0.2, 6}},
                              {"components", {{{"type", "BoxCollider"}, {"size", {8, 0.4, 1.5}}}}}});
    doc["objects"].push_back({{"name", "Wall"},
                              {"position", {0, 3, 16}},
                              {"components", {{{"type", "BoxCollider"}, {"size", {20, 6, 0.4}}}}}});
  });
  w.run(0.5);
  Watch watch;
  w.drag({0, 150 * GetParam().share});
  w.run(4.0, [&] { watch.look(w); });
  float furthest = 0;
  for (RigidBody* b : w.scene().findAll<RigidBody>())
    if (b->object().compareTag("Player")) furthest = std::max(furthest, b->object().position().z);
  w.lift();
  double liftedAt = w.time.time, upAt = -1;
  w.run(4.0, [&] {
    watch.look(w);
    RagdollController& p = w.player();
    if (upAt < 0 && p.balanced && !p.GettingUp && w.hipsTilt() < 30) upAt = w.time.time;
  });
  std::printf("%s: hips at z %.1f, furthest part at z %.2f, up %.2f s after the lift, fastest %.1f units/s\n",
              GetParam().name, w.hips().position().z, furthest, upAt - liftedAt, watch.fastest);
  EXPECT_GT(w.hips().position().z, 8.0f) << "never got over the doorstep";
  EXPECT_LT(furthest, 15.8f) << "a part went through the wall";
  EXPECT_TRUE(watch.finite);
  EXPECT_LE(watch.fastest, 100.0f);
  ASSERT_GE(upAt, 0);
  EXPECT_LE(upAt - liftedAt, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Drags, Obstacles, ::testing::Values(ObstacleCase{0.5f, "half"}, ObstacleCase{1.0f, "full"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace heist::test
