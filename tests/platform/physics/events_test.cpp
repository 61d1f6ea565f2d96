// Trigger entries and exits, contact starts and ray casts, in real scenes.
#include <cmath>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

// Runs small scenes step by step and checks what their Recorder components have logged about
// triggers, contacts and broken joints, then what ray casts return. The helpers build scene
// objects as JSON and give each a Recorder, so an overlap can be examined from either side. The
// logs grow over the whole run and the checks read them by index, so they depend on both the
// number of events and their order. Positions, sizes and speeds are chosen so that the expected
// step, speed or distance can be worked out by hand.
Json ball(const std::string& name, Vec3 p, float r, Json body = {{"type", "RigidBody"}, {"mass", 1}}) {
  return {{"name", name},
          {"position", {p.x, p.y, p.z}},
          {"components", {body, {{"type", "SphereCollider"}, {"radius", r}}, {{"type", "Recorder"}}}}};
}

// The zone has a trigger collider and no body of its own. It can therefore stand alone in a scene
// or hang as a child below an object that has a body.
Json zone(const std::string& name, Vec3 p, Vec3 size, int layer = 0) {
  return {
      {"name", name},
      {"layer", layer},
      {"position", {p.x, p.y, p.z}},
      {"components",
       {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}, {"isTrigger", true}}, {{"type", "Recorder"}}}}};
}

TEST(Triggers, FallingBallEntersAndExitsInTheStepItCrosses) {
  // Zone spans y 1.5 .. 2.5; ball of radius 0.25 dropped from 5: it overlaps while 1.25 < y < 2.75.
  SceneRun run(sceneWith({ball("Ball", {0, 5, 0}, 0.25f), zone("Zone", {0, 2, 0}, {1, 1, 1})}, {}, false));
  Recorder& z = run.get<Recorder>("Zone");
  Recorder& b = run.get<Recorder>("Ball");
  uint64_t firstInside = 0, firstOutside = 0;
  for (int i = 0; i < 100; ++i) {
    run.step();
    float y = run.find("Ball").position().y;
    // Zero means not yet seen. The height is read after the step, so the number kept is that of
    // the step which moved the ball across the limit, and later steps leave it alone.
    if (!firstInside && y < 2.75f) firstInside = run.steps();
    if (!firstOutside && y < 1.25f) firstOutside = run.steps();
  }
  ASSERT_EQ(z.zones.size(), 2u);
  EXPECT_TRUE(z.zones[0].entered);
  EXPECT_EQ(z.zones[0].other, "Ball");
  EXPECT_EQ(z.zones[0].step, firstInside) << "entry reported after the very step that overlaps";
  EXPECT_FALSE(z.zones[1].entered);
  EXPECT_EQ(z.zones[1].step, firstOutside);
  ASSERT_EQ(b.zones.size(), 2u) << "the ball's own behaviours hear the zone too";
  EXPECT_EQ(b.zones[0].other, "Zone");
  EXPECT_EQ(b.zones[1].step, firstOutside);
}

enum class Leave { DisableCollider, DeactivateObject, TeleportAway, Destroy, DestroyCollider };

class TriggerLeaving : public ::testing::TestWithParam<Leave> {};

TEST_P(TriggerLeaving, ColliderInsideExitsExactlyOnce) {
  // Without gravity the ball rests in the middle of the zone, so an exit can come only from the
  // change made in the switch.
  Json still = {{"type", "RigidBody"}, {"mass", 1}, {"useGravity", false}};
  SceneRun run(sceneWith({ball("Ball", {0, 2, 0}, 0.25f, still), zone("Zone", {0, 2, 0}, {2, 2, 2})}, {}, false));
  Recorder& z = run.get<Recorder>("Zone");
  run.step(3);
  // Three steps inside give one entry; staying inside adds nothing to the log.
  ASSERT_EQ(z.zones.size(), 1u);
  GameObject& b = run.find("Ball");
  // Taken before the change, so the exit may carry this number or the next one, but no later.
  uint64_t at = run.steps();
  switch (GetParam()) {
    case Leave::DisableCollider:
      b.get<Collider>()->setEnabled(false);
      break;
    case Leave::DeactivateObject:
      b.setActive(false);
      break;
    case Leave::TeleportAway:
      // The zone reaches from -1 to 1 in x, so a ball of radius 0.25 at x 10 is far outside.
      b.setPosition({10, 2, 0});
      break;
    case Leave::Destroy:
      run.scene().destroy(b);
      break;
    case Leave::DestroyCollider:
      run.scene().destroy(*b.get<Collider>());
      break;
  }
  run.step(5);
  // Five steps have passed, so a count of two also shows that the exit is not repeated.
  ASSERT_EQ(z.zones.size(), 2u);
  EXPECT_FALSE(z.zones[1].entered);
  // The name must still be readable in the log in the cases where the ball itself has been
  // destroyed.
  EXPECT_EQ(z.zones[1].other, "Ball");
  EXPECT_LE(z.zones[1].step, at + 1) << "at the frame's end or after the next step";
}

INSTANTIATE_TEST_SUITE_P(Ways, TriggerLeaving,
                         ::testing::Values(Leave::DisableCollider, Leave::DeactivateObject, Leave::TeleportAway,
                                           Leave::Destroy, Leave::DestroyCollider));

TEST(Triggers, ReenablingEntersAgainAndTriggerOnABodyHearsHands) {
  // A loot item (body + solid box + trigger child) and a "hand" body that drifts into its trigger.
  Json item = {{"name", "Item"},
               {"position", {0, 2, 0}},
               {"components",
                {{{"type", "RigidBody"}, {"useGravity", false}}, {{"type", "BoxCollider"}, {"size", {0.2, 0.2, 0.2}}}}},
               {"children", {zone("Helper", {0, 0, 0}, {1, 1, 1})}}};
  Json still = {{"type", "RigidBody"}, {"mass", 1}, {"useGravity", false}};
  SceneRun run(sceneWith({item, ball("Hand", {2, 2, 0}, 0.1f, still)}, {}, false));
  Recorder& helper = run.get<Recorder>("Helper");
  run.step();
  EXPECT_TRUE(helper.zones.empty()) << "the item's own collider is not reported";
  run.get<RigidBody>("Hand").setVelocity({-2, 0, 0});
  run.seconds(0.75f);  // from x 2 to 0.5: its edge is 0.1 inside the helper's
  ASSERT_EQ(helper.zones.size(), 1u);
  EXPECT_EQ(helper.zones[0].other, "Hand");
  // Stops the hand at x 0.5, where its edge at 0.4 is inside the trigger but 0.3 short of the
  // item's solid box, which ends at 0.1.
  run.get<RigidBody>("Hand").setVelocity({0, 0, 0});
  Collider& hand = *run.find("Hand").get<Collider>();
  hand.setEnabled(false);
  // A step has to pass while the collider is off, so that the exit is logged before the second
  // entry. The list then reads entry, exit, entry.
  run.step();
  hand.setEnabled(true);
  run.step();
  ASSERT_EQ(helper.zones.size(), 3u);
  EXPECT_FALSE(helper.zones[1].entered);
  EXPECT_TRUE(helper.zones[2].entered);
}

TEST(Triggers, LayerMatrixAppliesToTriggers) {
  Json doc = sceneWith({ball("Ball", {0, 3, 0}, 0.25f), zone("Zone", {0, 2, 0}, {1, 1, 1}, 5)},
                       {{"ignoreLayerCollisions", {{5, 0}}}}, false);
  SceneRun run(doc);
  // In one second of free fall the ball drops about 4.9 from y 3, right through the zone, so an
  // empty log means that the pair of layers 5 and 0 was ignored.
  run.seconds(1);
  EXPECT_TRUE(run.get<Recorder>("Zone").zones.empty());
}

class ContactSpeed : public ::testing::TestWithParam<float> {};

// A box dropped from h meets the ground at sqrt(2 g h); the contact reports the speed before the
// solver stops it.
TEST_P(ContactSpeed, RelativeVelocityIsTheImpactSpeed) {
  // The box is 0.5 high, so a centre at 0.25 + h leaves its underside h above the ground.
  float h = GetParam();
  Json box = {{"name", "Box"},
              {"position", {0, 0.25f + h, 0}},
              {"components",
               {{{"type", "RigidBody"}, {"mass", 3}},
                {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}},
                {{"type", "Recorder"}}}}};
  Json doc = sceneWith({box});
  // Index 1 has to be the ground in the scene that sceneWith builds, because the Recorder added
  // here is fetched from "Ground" below.
  doc["objects"][1]["components"].push_back({{"type", "Recorder"}});
  SceneRun run(doc);
  // The fall time plus 0.3 s of rest: for h = 1 that is about 0.45 + 0.3. The rest is what would
  // show up repeated contact starts.
  run.seconds(std::sqrt(2 * h / 9.81f) + 0.3f);
  Recorder& b = run.get<Recorder>("Box");
  Recorder& g = run.get<Recorder>("Ground");
  ASSERT_EQ(b.contacts.size(), 1u) << "one contact start, not one per step of resting";
  ASSERT_EQ(g.contacts.size(), 1u);
  float expected = std::sqrt(2 * 9.81f * h);
  // For h = 1 the expected speed is about 4.43 with a margin of 0.22. The margin is needed because
  // speed grows in steps and the impact falls between two of them.
  EXPECT_NEAR(glm::length(b.contacts[0].relativeVelocity), expected, 0.05f * expected);
  EXPECT_LT(b.contacts[0].relativeVelocity.y, 0.0f) << "the box's velocity minus the ground's";
  EXPECT_GT(b.contacts[0].normal.y, 0.99f) << "normal from the ground toward the box";
  EXPECT_EQ(g.contacts[0].other, "Box");
  EXPECT_LT(g.contacts[0].normal.y, -0.99f);
  // Compared exactly, since the two sides must report the same velocity with opposite signs.
  EXPECT_EQ(g.contacts[0].relativeVelocity, -b.contacts[0].relativeVelocity);
}

INSTANTIATE_TEST_SUITE_P(Heights, ContactSpeed, ::testing::Values(0.3f, 1.0f, 3.0f, 8.0f));

TEST(Events, ComeInTheirFixedOrder) {
  // In one step: the box is inside a zone, touches the ground and its joint (break force 0) breaks.
  Json box = {{"name", "Box"},
              {"position", {0, 0.24f, 0}},
              {"components",
               {{{"type", "RigidBody"}},
                {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}},
                {{"type", "FixedJoint"}, {"breakForce", 0}},
                {{"type", "Recorder"}}}}};
  // The box is 0.5 high with its centre at 0.24, so it starts 0.01 deep in the ground and touches
  // it in the first step. The zone spans y -0.5 to 1.5 and already holds it.
  SceneRun run(sceneWith({box, zone("Zone", {0, 0.5, 0}, {2, 2, 2})}));
  run.step();
  Recorder& r = run.get<Recorder>("Box");
  EXPECT_EQ(r.order, (std::vector<std::string>{"zone", "contact", "joint"}));
}

struct RayCase {
  const char* what;
  // Bit n stands for layer n, so 1u selects layer 0 and ~(1u << 2) leaves out layer 2.
  uint32_t mask;
  bool hitTriggers;
  const char* expected;  // name of the first object hit, "" for none
};

class Rays : public ::testing::TestWithParam<RayCase> {};

// From above, straight down: a trigger at y 4 (layer 0), a box on layer 2 at y 3, a body on layer 9
// at y 2, the ground (layer 0) below.
TEST_P(Rays, FirstHitHonoursMaskAndTriggers) {
  const RayCase& c = GetParam();
  Json layered = {{"name", "Layer2"},
                  {"layer", 2},
                  {"position", {0, 3, 0}},
                  {"components", {{{"type", "BoxCollider"}, {"size", {1, 0.2, 1}}}}}};
  Json body = {{"name", "Body9"},
               {"layer", 9},
               {"position", {0, 2, 0}},
               {"components",
                {{{"type", "RigidBody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}, {"size", {1, 0.2, 1}}}}}};
  SceneRun run(
      sceneWith({zone("Zone", {0, 4, 0}, {1, 0.2f, 1}), layered, body}, {{"queriesHitTriggers", c.hitTriggers}}));
  auto hit = run.physics().raycast({0, 10, 0}, {0, -1, 0}, 100, c.mask);
  if (std::string(c.expected).empty()) {
    EXPECT_FALSE(hit) << c.what;
    return;
  }
  ASSERT_TRUE(hit) << c.what;
  EXPECT_EQ(hit->object->name(), c.expected) << c.what;
  EXPECT_EQ(hit->collider, hit->object->get<Collider>());
  // Only Body9 has a body; for the other objects both sides of the comparison are null.
  EXPECT_EQ(hit->body, hit->object->get<RigidBody>());
  // The ray has unit length and points straight down from y 10, so the distance is just the drop
  // in height.
  EXPECT_NEAR(hit->distance, 10 - (hit->point.y), 1e-4);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rays,
                         ::testing::Values(RayCase{"triggers skipped by default", kAllLayers, false, "Layer2"},
                                           RayCase{"triggers hit when the world says so", kAllLayers, true, "Zone"},
                                           RayCase{"every layer but 2 (the ground ray)", kAllLayers & ~(1u << 2), false,
                                                   "Body9"},
                                           RayCase{"only layer 0", 1u, false, "Ground"},
                                           RayCase{"only layer 0, triggers hit", 1u, true, "Zone"},
                                           RayCase{"a layer nothing is on", 1u << 20, true, ""}));

TEST(Rays, HitsTheRightChildOfACompoundAndMissesPastMaxDistance) {
  Json bell = {{"name", "Bell"},
               {"position", {0, 2, 0}},
               {"components", {{{"type", "RigidBody"}, {"isKinematic", true}}}},
               {"children",
                {{{"name", "A"},
                  {"layer", 3},
                  {"position", {-1, 0, 0}},
                  {"components", {{{"type", "SphereCollider"}, {"radius", 0.3}}}}},
                 {{"name", "B"},
                  {"layer", 4},
                  {"position", {1, 0, 0}},
                  {"components", {{{"type", "SphereCollider"}, {"radius", 0.3}}}}}}}};
  SceneRun run(sceneWith({bell}));
  auto a = run.physics().raycast({-1, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->object->name(), "A");
  // The collider sits on the child but belongs to the parent's body, so the hit names A as its
  // object and Bell as its body.
  EXPECT_EQ(a->body, &run.get<RigidBody>("Bell"));
  // The sphere's top is at 2 + 0.3, which leaves 7.7 from y 10. The 7-unit ray further down ends
  // at y 3, still 0.7 above it.
  EXPECT_NEAR(a->distance, 10 - 2.3f, 1e-3);
  auto b = run.physics().raycast({1, 10, 0}, {0, -1, 0}, 100, ~(1u << 4));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->object->name(), "Ground") << "child B's own layer is masked out";
  EXPECT_FALSE(run.physics().raycast({-1, 10, 0}, {0, -1, 0}, 7.0f)) << "7 units fall short of A";
}

}  // namespace
}  // namespace heist::test
