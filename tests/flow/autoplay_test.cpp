// The autoplay: where it steers, when it taps, what it reports; and the headless end-to-end run.
#include "app/autoplay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
  std::vector<HouseSpec> plan = houses(1);
  plan[0].loot = 3;
  Main& m = makeMain(plan);
  start();
  m.playerrig->setPosition(m.levelStealItems[2]->position() + Vec3(-5, 0, 0));
  player->beforeFrame(*scene, input, time);
  input.beginFrame();
  EXPECT_TRUE(input.pointerHeld());
  // Most of the travel toward it (the finger eases off only in the last few units, and wavers a little).
  EXPECT_GT(input.knob().x, 0.6f * Input::kKnobTravel) << "the nearest item lies to the right (+x)";
  EXPECT_LT(std::abs(input.knob().y), 0.05f * Input::kKnobTravel);
  m.rightHandController->hasJoint = true;
  Vec3 zone = m.object().position();
  m.playerrig->setPosition(zone + Vec3(0, 0, 10));
  player->beforeFrame(*scene, input, time);
  input.beginFrame();
  EXPECT_LT(input.knob().y, -0.8f * Input::kKnobTravel) << "back to the delivery zone (-z)";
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
  for (int i = 0; i < 60 && m.reservedHouse() != m.houses[1].get(); ++i) {  // a player's moment to read the panel
    player->beforeFrame(*scene, input, time);
    advance(1.0 / 60.0);
  }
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

// From an empty save, headless, real physics and the real robber: the built-in player clears houses 0 to 4
// in order, each paid and saved. (Losing and replaying a house, and the renewal after twenty clears, are
// played on the same island in island_test.cpp with the deliveries made by hand.)
TEST(AutoplayEndToEnd, ClearsTheFirstFiveHousesInOrderHeadless) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "twelve minutes of game time under the sanitizers outlasts the test time limit; run in release";
#endif
  const char* bin = std::getenv("HEIST_BIN");
  if (bin == nullptr) GTEST_SKIP() << "HEIST_BIN is not set: run through ctest";
  std::string pattern = (std::filesystem::temp_directory_path() / "heist-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  std::string cmd =
      std::string(bin) + " --headless --autoplay --seconds 720 --save " + (dir / "p.db").string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) output += buf;
  int rc = pclose(p);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0) << output;
  // Every line's balance follows from the rewards of the houses cleared (in order) and the gates bought.
  std::istringstream lines(output);
  int32_t balance = 0;
  int next = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("autoplay: gate ", 0) == 0) {
      size_t at = line.find(" bought for ");
      ASSERT_NE(at, std::string::npos) << line;
      balance -= std::stoi(line.substr(at + 12));
    } else if (line.rfind("autoplay: trade house paid ", 0) == 0) {
      balance += std::stoi(line.substr(27));
      continue;
    } else if (line.rfind("autoplay: house ", 0) == 0 && line.find(" cleared ") != std::string::npos) {
      EXPECT_EQ(line.rfind("autoplay: house " + std::to_string(next % 20) + " cleared in ", 0), 0u) << line;
      balance += 100 + 50 * (next++ % 20);                    // the island's rewards
      if (line.find("world renewed") != std::string::npos) {  // the balance waits at the trade house
        EXPECT_NE(line.find("balance 0$ and " + std::to_string(balance) + "$ at the trade house"), std::string::npos)
            << line;
        balance = 0;
        continue;
      }
    } else {
      continue;
    }
    EXPECT_NE(line.find("balance " + std::to_string(balance) + "$"), std::string::npos) << line;
  }
  EXPECT_GE(next, 5) << output;
}

}  // namespace heist::test
