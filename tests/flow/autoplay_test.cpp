// The autoplay: where it steers, when it taps, what it reports; and the headless end-to-end run.
#include <cstdio>
#include <cstdlib>

#include "app/autoplay.h"
#include "flow/world_fixture.h"
#include "platform/input/input.h"

namespace heist::test {

class AutoplayTest : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    services.input = &input;
    player = makeAutoplay(services, out);
  }
  Input input;
  std::ostringstream out;
  std::unique_ptr<Autoplay> player;
};

TEST_F(AutoplayTest, DragsTowardTheNearestLootThenToTheZoneWithTheItemHeld) {
  fresh();
  std::vector<HouseSpec> spec = houses(1);
  spec[0].loot = 3;
  Main& m = makeMain(spec);
  start();
  m.playerrig->setPosition(m.levelStealItems[2]->position() + Vec3(-5, 0, 0));
  player->beforeFrame(*scene, input, time);
  input.beginFrame();
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_GT(input.knob().x, 0.9f * Input::kKnobTravel) << "the nearest item lies to the right (+x)";
  m.rightHandController->hasJoint = true;
  Vec3 zone = m.object().position();
  m.playerrig->setPosition(zone + Vec3(0, 0, 10));
  player->beforeFrame(*scene, input, time);
  input.beginFrame();
  EXPECT_LT(input.knob().y, -0.9f * Input::kKnobTravel) << "back to the delivery zone (-z)";
}

TEST_F(AutoplayTest, ReportsTheClearAndContinues) {
  fresh();
  Main& m = makeMain(houses(2));
  start();
  player->afterFrame(*scene, time);
  deliverAll(m);
  advance(2.1);
  player->afterFrame(*scene, time);
  EXPECT_NE(out.str().find("autoplay: house 0 cleared in"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("balance 100$"), std::string::npos) << out.str();
  player->beforeFrame(*scene, input, time);
  EXPECT_EQ(m.reservedHouse(), m.houses[1].get()) << "the continue control was pressed";
}

TEST_F(AutoplayTest, ReportsTheLossAndRestartsWhenThePanelOpens) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  player->afterFrame(*scene, time);
  m.LoseLevel();
  player->afterFrame(*scene, time);
  EXPECT_NE(out.str().find("autoplay: house 0 lost in"), std::string::npos) << out.str();
  input.setPointer(true);
  player->beforeFrame(*scene, input, time);
  input.beginFrame();
  EXPECT_FALSE(input.pointerHeld()) << "a lost round is not steered";
}

// From an empty save, the built-in player clears houses 0 to 4 in order, loses a round of a house with a
// countdown by standing still, and after twenty clears collects the old balance at the trade house.
TEST(AutoplayEndToEnd, ClearsTheFirstHousesHeadless) {
  GTEST_SKIP() << "needs the robber's rig (content/prefabs/robber.json) walking under real physics: the island "
                  "still carries a stand-in robber, and the physics bodies and colliders are not in the tree yet";
}

}  // namespace heist::test
