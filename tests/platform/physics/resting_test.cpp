// What stays put costs nothing and still tells the truth: a body at rest in a zone is not tested again
// each step, yet every change that can move it in or out is heard; a collider that shrinks or moves
// within its body every step keeps a shape that is exactly the one a new body would have.
#include <cmath>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

Json crate(const std::string& name, Vec3 p, float size) {
  return {{"name", name},
          {"position", {p.x, p.y, p.z}},
          {"components",
           {{{"type", "RigidBody"}, {"mass", 1}},
            {{"type", "BoxCollider"}, {"size", {size, size, size}}},
            {{"type", "Recorder"}}}}};
}

Json zone(const std::string& name, Vec3 p, Vec3 size) {
  return {
      {"name", name},
      {"position", {p.x, p.y, p.z}},
      {"components",
       {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}, {"isTrigger", true}}, {{"type", "Recorder"}}}}};
}

// A ball asleep on the ground that reaches over the corner of a zone, and what is done to one of them once
// both are still. Whatever is done, their bounds still overlap: only the exact test can tell.
enum class Change { None, ShrinkZone, MoveZone, LayerThatDoesNotMeet, ShrinkBall, DisableBall };

struct ChangeCase {
  Change change;
  bool staysInside;
};

std::string changeName(Change c) {
  switch (c) {
    case Change::None:
      return "Nothing";
    case Change::ShrinkZone:
      return "ShrinkZone";
    case Change::MoveZone:
      return "MoveZone";
    case Change::LayerThatDoesNotMeet:
      return "OtherLayer";
    case Change::ShrinkBall:
      return "ShrinkBall";
    case Change::DisableBall:
      return "DisableBall";
  }
  return "?";
}

class RestingInZone : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(RestingInZone, EveryChangeThatMovesItOutIsHeard) {
  // The zone's top corner (1.5, 0.1, 1.5) lies 0.574 from the ball's centre: inside a radius of 0.6, outside
  // one of 0.5. Without gravity the ball stays exactly where it is whatever is done to it.
  Json ball = {
      {"name", "Ball"},
      {"position", {1.7f, 0.6f, 1.7f}},
      {"components",
       {{{"type", "RigidBody"}, {"mass", 1}, {"useGravity", false}}, {{"type", "SphereCollider"}, {"radius", 0.6f}}}}};
  SceneRun run(sceneWith({ball, zone("Zone", {0, -0.4f, 0}, {3, 1, 3})}));
  run.physics().setLayerCollision(0, 7, false);
  Recorder& z = run.get<Recorder>("Zone");
  run.seconds(4.0f);
  ASSERT_TRUE(run.get<RigidBody>("Ball").isSleeping()) << "the ball has come to rest";
  ASSERT_EQ(z.zones.size(), 1u);
  ASSERT_TRUE(z.zones[0].entered);
  GameObject& ballObject = run.find("Ball");
  switch (GetParam().change) {
    case Change::None:
      break;
    case Change::ShrinkZone:  // its top now at -0.05: 0.709 from the ball's centre
      run.get<BoxCollider>("Zone").setSize({3, 0.7f, 3});
      break;
    case Change::MoveZone:  // a little: the bounds still meet
      run.find("Zone").setPosition({-0.2f, -0.4f, -0.2f});
      break;
    case Change::LayerThatDoesNotMeet:
      ballObject.setLayer(7);
      break;
    case Change::ShrinkBall:
      run.get<SphereCollider>("Ball").setRadius(0.5f);
      break;
    case Change::DisableBall:
      ballObject.get<Collider>()->setEnabled(false);
      break;
  }
  run.step(2);
  if (GetParam().staysInside) {
    run.seconds(2.0f);
    EXPECT_EQ(z.zones.size(), 1u) << "nothing more to say while it rests";
  } else {
    ASSERT_EQ(z.zones.size(), 2u);
    EXPECT_FALSE(z.zones[1].entered);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, RestingInZone,
                         ::testing::Values(ChangeCase{Change::None, true}, ChangeCase{Change::ShrinkZone, false},
                                           ChangeCase{Change::MoveZone, false},
                                           ChangeCase{Change::LayerThatDoesNotMeet, false},
                                           ChangeCase{Change::ShrinkBall, false},
                                           ChangeCase{Change::DisableBall, false}),
                         [](const auto& info) { return changeName(info.param.change); });

// A loot item asleep (a body with a trigger of its own, as a grab helper is) and a fixed wall that the
// game moves or switches, or the item put down by the wall: its trigger still hears the wall come and go.
enum class WallChange { MoveIn, EnableInside, MoveInThenOut, ItemMovedOver, ItemDriftsOver };

class RestingItem : public ::testing::TestWithParam<WallChange> {};

TEST_P(RestingItem, HearsAFixedColliderComeAndGo) {
  Json item = {{"name", "Item"},
               {"position", {0, 2, 0}},
               {"components",
                {{{"type", "RigidBody"}, {"useGravity", false}}, {{"type", "BoxCollider"}, {"size", {0.2, 0.2, 0.2}}}}},
               {"children", {zone("Helper", {0, 0, 0}, {1, 1, 1})}}};
  Json wall = {{"name", "Wall"},
               {"position", {3, 2, 0}},
               {"components", {{{"type", "BoxCollider"}, {"size", {0.2, 0.2, 0.2}}}}}};
  SceneRun run(sceneWith({item, wall}, {}, false));
  Recorder& helper = run.get<Recorder>("Helper");
  GameObject& w = run.find("Wall");
  if (GetParam() == WallChange::EnableInside) {
    w.get<Collider>()->setEnabled(false);
    w.setPosition({0.4f, 2, 0});
  }
  run.seconds(4.0f);
  ASSERT_TRUE(run.get<RigidBody>("Item").isSleeping());
  ASSERT_TRUE(helper.zones.empty());
  switch (GetParam()) {
    case WallChange::EnableInside:
      w.get<Collider>()->setEnabled(true);
      break;
    case WallChange::ItemMovedOver:
      run.find("Item").setPosition({2.6f, 2, 0});  // the sleeping item put down by the wall
      break;
    case WallChange::ItemDriftsOver:
      // Woken and pushed: about 2.5 along when stopped, its helper 0.1 over the wall.
      run.get<RigidBody>("Item").setVelocity({2, 0, 0});
      run.seconds(1.25f);
      run.get<RigidBody>("Item").setVelocity({0, 0, 0});
      break;
    default:
      w.setPosition({0.4f, 2, 0});  // its near side 0.2 inside the helper's
  }
  run.step();
  ASSERT_EQ(helper.zones.size(), 1u);
  EXPECT_TRUE(helper.zones[0].entered);
  EXPECT_EQ(helper.zones[0].other, "Wall");
  run.seconds(1.0f);
  EXPECT_EQ(helper.zones.size(), 1u) << "nothing more while both stay put";
  if (GetParam() != WallChange::MoveInThenOut) return;
  w.setPosition({0.65f, 2, 0});  // 0.05 clear: the bounds, grown by the step's reach, still meet
  run.step();
  ASSERT_EQ(helper.zones.size(), 2u);
  EXPECT_FALSE(helper.zones[1].entered);
}

INSTANTIATE_TEST_SUITE_P(Changes, RestingItem,
                         ::testing::Values(WallChange::MoveIn, WallChange::EnableInside, WallChange::MoveInThenOut,
                                           WallChange::ItemMovedOver, WallChange::ItemDriftsOver),
                         [](const auto& info) {
                           switch (info.param) {
                             case WallChange::MoveIn:
                               return std::string("MoveIn");
                             case WallChange::EnableInside:
                               return std::string("EnableInside");
                             case WallChange::ItemMovedOver:
                               return std::string("ItemMovedOver");
                             case WallChange::ItemDriftsOver:
                               return std::string("ItemDriftsOver");
                             default:
                               return std::string("MoveInThenOut");
                           }
                         });

// Walls that have rested for many steps are set aside by the broadphase; one switched off, one moved
// into the way and one put back are each met (or not) as a new wall would be.
TEST(RestingWalls, SwitchedOffMovedAndBackAreMetAsNew) {
  auto wall = [](const std::string& name, Vec3 p) {
    return Json{{"name", name},
                {"position", {p.x, p.y, p.z}},
                {"components", {{{"type", "BoxCollider"}, {"size", {0.2, 1, 1}}}}}};
  };
  Json ball = {
      {"name", "Ball"},
      {"position", {0, 0.5f, 0}},
      {"components",
       {{{"type", "RigidBody"}, {"mass", 1}, {"useGravity", false}}, {{"type", "SphereCollider"}, {"radius", 0.25f}}}}};
  SceneRun run(sceneWith({ball, wall("Gone", {2, 0.5f, 0}), wall("Moved", {0, 0.5f, 5}), wall("Back", {6, 0.5f, 0})}));
  RigidBody& b = run.get<RigidBody>("Ball");
  run.seconds(0.5f);
  run.find("Gone").get<Collider>()->setEnabled(false);
  run.find("Back").get<Collider>()->setEnabled(false);
  b.setVelocity({2, 0, 0});
  run.seconds(1.5f);
  EXPECT_GT(run.find("Ball").position().x, 2.3f) << "through where the switched-off wall stood";
  run.find("Moved").setPosition({4, 0.5f, 0});
  run.find("Back").get<Collider>()->setEnabled(true);
  run.seconds(2.0f);
  EXPECT_LT(run.find("Ball").position().x, 4 - 0.1f - 0.25f + 0.02f) << "stopped by the wall moved into the way";
  run.find("Moved").setPosition({0, 0.5f, 5});
  b.setVelocity({2, 0, 0});
  run.seconds(2.0f);
  EXPECT_LT(run.find("Ball").position().x, 6 - 0.1f - 0.25f + 0.02f) << "stopped by the wall put back";
  EXPECT_GT(run.find("Ball").position().x, 5.0f);
}

// The top of whatever a ray from high above (x, z) meets first.
float topAt(SceneRun& run, float x, float z) {
  auto hit = run.physics().raycast({x, 20, z}, {0, -1, 0}, 100);
  return hit ? 20.0f - hit->distance : -1.0f;
}

TEST(Reshape, AShrinkingBodyIsTheSizeANewOneWouldBe) {
  // A kinematic crate shrunk by 5 % a step, as a delivered item is, next to one made at the final size.
  Json shrinking = crate("Shrinking", {0, 2, 0}, 2.0f);
  shrinking["components"][0]["isKinematic"] = true;
  Json made = crate("Made", {5, 2, 0}, 2.0f);
  made["components"][0]["isKinematic"] = true;
  SceneRun run(sceneWith({shrinking, made}));
  GameObject& s = run.find("Shrinking");
  float scale = 1.0f;
  for (int i = 0; i < 30; ++i) {
    scale *= 0.95f;
    s.setLocalScale(Vec3(scale));
    run.step();
    // (Bullet's ray meets a small box's rounded top up to a hundredth early.)
    EXPECT_NEAR(topAt(run, 0, 0), 2.0f + scale, 0.02f) << "after step " << i;
  }
  run.find("Made").setLocalScale(Vec3(scale));
  run.step();
  EXPECT_FLOAT_EQ(topAt(run, 0, 0), topAt(run, 5, 0)) << "the same box as one built at that scale";
  // Just past the shrunk edge (the margin rounds the corners by at most 0.04 units), nothing but ground.
  EXPECT_NEAR(topAt(run, scale + 0.05f, 0), 0.0f, 1e-4f);
}

TEST(Reshape, AChildColliderMovedWithinItsBodyIsWhereItWasPut) {
  Json cart = {{"name", "Cart"},
               {"position", {0, 1, 0}},
               {"components", {{{"type", "RigidBody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}}}},
               {"children",
                {{{"name", "Flag"},
                  {"position", {0, 1, 0}},
                  {"components", {{{"type", "SphereCollider"}, {"radius", 0.25}}}}}}}};
  SceneRun run(sceneWith({cart}));
  GameObject& flag = run.find("Flag");
  for (int i = 1; i <= 10; ++i) {
    flag.setLocalPosition({0.3f * i, 1, 0});
    flag.setLocalScale(Vec3(1.0f + 0.1f * i));
    run.step();
    float x = 0.3f * i, r = 0.25f * (1.0f + 0.1f * i);
    EXPECT_NEAR(topAt(run, x, 0), 2.0f + r, 1e-3f) << "the flag's top after step " << i;
    auto hit = run.physics().raycast({x, 20, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Flag") << "the child the ray meets is the one moved there";
  }
  EXPECT_NEAR(topAt(run, 0, 0), 1.5f, 1e-3f) << "the cart's own box stays as it was";
}

}  // namespace
}  // namespace heist::test
