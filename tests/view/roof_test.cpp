// Roofs: the lift per step, which colliders count, the first to leave lowers the roof.
#include "view/Roof.h"

#include <cmath>

#include "platform/physics/collider.h"
#include "view_fixture.h"

namespace heist::test {
namespace {

// Drives a Roof by calling its zone and physics hooks directly, so a test decides which collider
// enters or leaves and how many steps pass. The roof rests at y 5 and each step covers a twentieth
// of the distance left to its goal, which is 7 units up while raised and the resting height
// otherwise.
class RoofTest : public ViewFixture {
 protected:
  RoofTest() {
    GameObject& r = scene->create("roof");
    // lift() subtracts this y of 5, so the two must change together.
    r.setPosition(Vec3(4, 5, -2));
    roof = &r.add<Roof>();
    roof->onStart();
  }
  Collider& part(const char* name, const char* tag) {
    GameObject& o = scene->create(name);
    o.setTag(tag);
    o.setPosition(Vec3(100, 0, 0));  // far from anything: only the hooks called here count
    return o.add<BoxCollider>();
  }
  float lift() const { return roof->object().position().y - 5.0f; }
  Roof* roof;
};

TEST_F(RoofTest, RisesAFractionOfTheLiftEachStep) {
  Collider& hips = part("hips", "Player");
  EXPECT_FLOAT_EQ(roof->raisedHeight(), 12.0f);
  roof->onZoneEntered(hips);
  steps(*roof, 1);
  // One step covers 5% of the 7 units: 0.35.
  EXPECT_NEAR(lift(), 0.35f, 1e-5f);
  steps(*roof, 13);
  // With the step above this makes 14. Each step leaves 95% of the distance, so 0.95^14 of it,
  // about 0.49, is still to go.
  EXPECT_NEAR(lift(), 7.0f * (1.0f - std::pow(0.95f, 14.0f)), 1e-4f);
  EXPECT_NEAR(lift(), 3.59f, 0.01f);
  // The horizontal position never changes.
  EXPECT_FLOAT_EQ(roof->object().position().x, 4.0f);
  EXPECT_FLOAT_EQ(roof->object().position().z, -2.0f);
}

TEST_F(RoofTest, OnlyPlayerCollidersCount) {
  Collider& brick = part("brick", "Untagged");
  Collider& loot = part("loot", "Object1");
  roof->onZoneEntered(brick);
  roof->onZoneEntered(loot);
  steps(*roof, 5);
  EXPECT_FALSE(roof->raised());
  EXPECT_FLOAT_EQ(lift(), 0.0f);
}

TEST_F(RoofTest, FirstPartToLeaveLowersItUntilAnotherEnters) {
  Collider& hips = part("hips", "Player");
  Collider& head = part("head", "Player");
  roof->onZoneEntered(hips);
  roof->onZoneEntered(head);
  steps(*roof, 20);
  const float high = lift();
  roof->onZoneExited(head);  // hips still inside
  // Two parts came in and one left, yet the roof is no longer raised: a single exit decides, not a
  // count of the parts inside.
  EXPECT_FALSE(roof->raised());
  steps(*roof, 1);
  EXPECT_LT(lift(), high);
  EXPECT_NEAR(lift(), high * 0.95f, 1e-4f);  // glides, never snaps
  roof->onZoneExited(hips);                  // no change: already lowering
  roof->onZoneEntered(head);
  EXPECT_TRUE(roof->raised());
}

TEST_F(RoofTest, ComesBackToItsRestingHeight) {
  Collider& hips = part("hips", "Player");
  roof->onZoneEntered(hips);
  // The approach only nears its goal, so the test allows many steps and a small tolerance.
  steps(*roof, 400);
  EXPECT_NEAR(lift(), 7.0f, 1e-3f);
  roof->onZoneExited(hips);
  steps(*roof, 400);
  EXPECT_NEAR(lift(), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace heist::test
