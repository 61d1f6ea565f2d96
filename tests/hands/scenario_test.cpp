// The robber's hands in real headless physics: a contact grab while dragging into loot, carrying it,
// letting go when the finger lifts, the one-second re-arm, the proximity grab, and impact sounds.
#include <gtest/gtest.h>

#include "hands/HandController.h"
#include "hands/ImpactDetect.h"
#include "hands/ObjectsInfo.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/spring_joint.h"
#include "player/RagdollController.h"
#include "player/rig_world.h"

namespace heist::test {
using heist::testing::RigWorld;

namespace {

HandController* holdingHand(RagdollController& p) {
  if (p.GrabRight->hasJoint) return p.GrabRight.get();
  if (p.GrabLeft->hasJoint) return p.GrabLeft.get();
  return nullptr;
}

TEST(Grabbing, WalkIntoLootCarryItAndLetGo) {
  RigWorld w("scenes/test_grab.json");
  w.run(0.5);
  GameObject& crate = *w.scene().find("Crate");
  w.drag({0, 60});
  HandController* hand = nullptr;
  for (int i = 0; i < 60 * 4 && !hand; ++i) {
    w.frame();
    hand = holdingHand(w.player());
  }
  ASSERT_NE(hand, nullptr) << "no hand took the crate";
  SpringJoint* joint = hand->grabJoint();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->spring, 1000.0f);
  EXPECT_EQ(joint->breakForce, 100000.0f);
  EXPECT_EQ(joint->connectedBody.get(), crate.get<RigidBody>());
  EXPECT_FALSE(hand->hasWaitedAfterThrow);

  // Carry it 10 units on.
  Vec3 from = w.hips().position();
  float worstGap = 0;
  while (glm::length(w.hips().position() - from) < 10.0f && w.time.time < 30) {
    w.frame();
    ASSERT_TRUE(hand->hasJoint) << "the crate broke loose";
    worstGap = std::max(worstGap, glm::length(crate.position() - hand->object().position()));
  }
  EXPECT_LT(worstGap, 3.0f) << "the crate should stay at the hand";

  // Lift: the flags clear in that frame, the joint goes at the next physics step.
  w.lift();
  w.frame();
  EXPECT_FALSE(hand->hasJoint);
  EXPECT_FALSE(hand->hasWaitedAfterThrow);
  EXPECT_NE(hand->object().get<SpringJoint>(), nullptr) << "the joint goes at the next physics step, not before";
  // Frames run at 60 Hz and physics at 50 Hz: the next step may come a frame later.
  uint64_t steps = w.time.stepCount;
  while (w.time.stepCount == steps) w.frame();
  EXPECT_EQ(hand->grabJoint(), nullptr);
  EXPECT_EQ(hand->object().get<SpringJoint>(), nullptr);

  // Re-armed about one second after the break, not before.
  double brokeAt = w.time.time;
  double armedAt = -1;
  w.run(1.5, [&] {
    if (armedAt < 0 && hand->hasWaitedAfterThrow) armedAt = w.time.time;
  });
  ASSERT_GT(armedAt, 0);
  EXPECT_GE(armedAt - brokeAt, 0.95);
  EXPECT_LE(armedAt - brokeAt, 1.1);
}

TEST(Grabbing, NoContactGrabWhileWaitingAfterARelease) {
  RigWorld w("scenes/test_grab.json");
  w.run(0.5);
  HandController& right = *w.player().GrabRight;
  HandController& left = *w.player().GrabLeft;
  // Both hands free but waiting (as after a release); BreakJoint arms a waiting hand a second later.
  for (HandController* h : {&right, &left}) {
    h->hasWaitedAfterThrow = false;
    h->BreakJoint();
  }
  w.drag({0, 60});
  // Long enough to walk into the crate, shorter than the wait.
  w.run(0.9);
  EXPECT_FALSE(right.hasJoint || left.hasJoint) << "a waiting hand took the crate by touching it";
  w.run(0.2);
  EXPECT_TRUE(right.hasWaitedAfterThrow || right.hasJoint);
  EXPECT_TRUE(left.hasWaitedAfterThrow || left.hasJoint);
}

TEST(Grabbing, ProximityGrabTakesTheBagByItsOrigin) {
  RigWorld w("scenes/test_grab.json");
  w.run(0.5);
  GameObject& bag = *w.scene().find("Bag");
  w.drag({80, 0});
  HandController* hand = nullptr;
  for (int i = 0; i < 60 * 4 && !hand; ++i) {
    w.frame();
    hand = holdingHand(w.player());
  }
  ASSERT_NE(hand, nullptr);
  SpringJoint* joint = hand->grabJoint();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->connectedBody.get(), bag.get<RigidBody>());
  EXPECT_FALSE(joint->autoConfigureConnectedAnchor);
  EXPECT_EQ(joint->connectedAnchor, Vec3(0.0f));
  EXPECT_TRUE(bag.get<ObjectsInfo>()->isInHand);
}

TEST(Grabbing, LevelChangeLetsBothHandsGoAndRearmsAfterASecond) {
  RigWorld w("scenes/test_grab.json");
  w.run(0.5);
  w.drag({0, 60});
  for (int i = 0; i < 60 * 4 && !holdingHand(w.player()); ++i) w.frame();
  ASSERT_NE(holdingHand(w.player()), nullptr);
  w.player().DontHoldFuckingson();
  HandController& right = *w.player().GrabRight;
  HandController& left = *w.player().GrabLeft;
  EXPECT_FALSE(right.hasJoint || left.hasJoint);
  w.lift();
  w.run(0.9);
  EXPECT_FALSE(right.hasWaitedAfterThrow && left.hasWaitedAfterThrow);
  w.run(0.2);
  EXPECT_TRUE(right.hasWaitedAfterThrow && left.hasWaitedAfterThrow);
}

struct DropCase {
  float height;
  const char* expected;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.height << " units, " << c.expected; }

class Impacts : public ::testing::TestWithParam<DropCase> {};

// A limp robber dropped flat on its front onto the ground: every part lands at once, at the speed the
// height gives, and the sound follows from that speed.
TEST_P(Impacts, HardFallsHitLightFallsThud) {
  AudioClips::library().add(std::make_shared<AudioClip>("test_impact", 8000, std::vector<float>(4000, 0.1f)));
  AudioClips::library().add(std::make_shared<AudioClip>("test_hit", 8000, std::vector<float>(4000, 0.1f)));
  RigWorld w("scenes/test_flat.json");
  for (ImpactDetect* d : w.scene().findAll<ImpactDetect>()) {
    d->Impacts = {AudioClips::library().find("test_impact")};
    d->Hits = {AudioClips::library().find("test_hit")};
  }
  w.player().ActivateRagdoll();
  // Turn the whole rig face down about the hips and lift it: the joints see no change.
  Vec3 pivot = w.hips().position();
  Quat turn = glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0));
  Vec3 to(0, GetParam().height + 0.55f, 0);
  for (RigidBody* b : w.scene().findAll<RigidBody>()) {
    GameObject& o = b->object();
    if (!o.compareTag("Player") && !o.compareTag("Hand")) continue;
    o.setPositionAndRotation(to + turn * (o.position() - pivot), turn * o.rotation());
  }
  w.audio.clearLog();
  w.run(3.0);
  std::vector<PlayRecord> plays;
  for (auto& r : w.audio.playLog())
    if (r.clip == "test_hit" || r.clip == "test_impact") plays.push_back(r);
  ASSERT_FALSE(plays.empty());
  EXPECT_EQ(plays.front().clip, GetParam().expected);
  // One source, never two at once: each play starts after the last one's half second is over.
  for (size_t i = 1; i < plays.size(); ++i) EXPECT_GE(plays[i].time - plays[i - 1].time, 0.5 - 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Drops, Impacts, ::testing::Values(DropCase{16.0f, "test_hit"}, DropCase{1.0f, "test_impact"}),
                         [](const auto& info) { return std::string(info.param.expected); });

}  // namespace

namespace {

// No behaviour of the game adds a fixed joint to a hand; a scene may. Then a jump throws what it holds,
// every frame until a lift lets go.
TEST(Throwing, AFixedJointOnAHandThrowsLootAfterAJumpAndALiftLetsGo) {
  RigWorld w("scenes/test_grab.json");
  w.run(0.5);
  RagdollController& p = w.player();
  HandController& left = *p.GrabLeft;
  RigidBody& crate = *w.scene().find("Crate")->get<RigidBody>();
  // The hand holds the crate by its spring (hasJoint), and the scene has given it a fixed joint too.
  left.CreateSpringJoint(crate, true);
  FixedJoint& fixed = left.object().add<FixedJoint>();
  fixed.setConnectedBody(&crate);
  w.frame();
  p.Jump2();
  w.frame();
  ASSERT_EQ(p.GrabbedLeft.get(), &crate);
  EXPECT_EQ(p.GrabbedRight.get(), nullptr);
  // Held, so the first lift only lets go: the joint is set to break, the reach ends.
  w.input.setPointer(true);
  w.frame();
  w.lift();
  w.frame();
  EXPECT_EQ(p.GrabbedLeft.get(), nullptr);
  EXPECT_FALSE(p.ReachingLeft || p.ReachingRight || p.PickedUp);
  EXPECT_EQ(fixed.breakForce, 0.0f);
  uint64_t steps = w.time.stepCount;
  while (w.time.stepCount == steps) w.frame();
  EXPECT_EQ(left.object().get<FixedJoint>(), nullptr);
}

}  // namespace

namespace {

// Loot as the island lays it: a 5 kg crate lying on the floor, one unit high. An upright robber's hands
// reach ahead at shoulder height, well above it, so floor loot is taken through its HandHelper: a trigger
// ball of radius 1.3 standing 1.8 over the crate, where the reaching hands pass when the robber runs at it
// (and not when it walks by a little way off). The robber runs at it, takes it, and
// carries it on for 15 units through a doorway 1.2 shoulders wide (2.1 units) in a wall across its path.
struct FloorLootCase {
  float share;  // of a full drag
  const char* name;
};
void PrintTo(const FloorLootCase& c, std::ostream* os) { *os << c.name; }
class FloorLoot : public ::testing::TestWithParam<FloorLootCase> {};

TEST_P(FloorLoot, TakenOnTheRunAndCarriedThroughADoorway) {
  RigWorld w("scenes/test_grab.json", [](nlohmann::json& doc) {
    auto& objects = doc["objects"];
    nlohmann::json kept = nlohmann::json::array();
    for (auto& o : objects)
      if (o.value("id", "") == "ground" || o.value("id", "") == "player") kept.push_back(o);
    kept.push_back({{"id", "loot"},
                    {"name", "Loot"},
                    {"tag", "Object1"},
                    {"position", {0, 0.5, 8}},
                    {"components",
                     {{{"type", "RigidBody"}, {"mass", 5}},
                      {{"type", "BoxCollider"}, {"size", {1, 1, 1}}},
                      {{"type", "SphereCollider"}, {"isTrigger", true}, {"center", {0, 1.8, 0}}, {"radius", 1.3}},
                      {{"type", "HandHelper"}}}}});
    // The wall across the path at z = 20, with the doorway in the middle.
    for (float x : {-6.05f, 6.05f})
      kept.push_back({{"name", "Wall"},
                      {"position", {x, 2, 20}},
                      {"components", {{{"type", "BoxCollider"}, {"size", {10, 4, 0.4}}}}}});
    objects = kept;
  });
  w.run(0.5);
  RagdollController& p = w.player();
  GameObject& loot = *w.scene().find("Loot");
  w.drag({0, 150 * GetParam().share});
  double takenAt = -1;
  float takenZ = 0;
  bool droppedAfter = false;
  w.run(12.0, [&] {
    bool holding = p.GrabRight->hasJoint || p.GrabLeft->hasJoint;
    if (holding && takenAt < 0) takenAt = w.time.time, takenZ = w.hips().position().z;
    if (takenAt >= 0 && !holding) droppedAfter = true;
    if (takenAt >= 0 && w.hips().position().z > takenZ + 15.0f) w.drag({0, 0});  // far enough: stop
  });
  std::printf("%s: taken at %.2f s, loot now at z %.1f, hips at z %.1f, %s\n", GetParam().name, takenAt,
              loot.position().z, w.hips().position().z, droppedAfter ? "dropped" : "held");
  ASSERT_GE(takenAt, 0) << "the loot was never taken";
  EXPECT_FALSE(droppedAfter);
  EXPECT_GT(loot.position().z, 20.5f) << "the loot did not come through the doorway";
  EXPECT_GT(w.hips().position().z, takenZ + 15.0f);
}

INSTANTIATE_TEST_SUITE_P(Drags, FloorLoot, ::testing::Values(FloorLootCase{0.5f, "half"}, FloorLootCase{1.0f, "full"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace heist::test
