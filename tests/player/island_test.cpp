// The robber on the shipped island, played through the game's input path with real headless physics: run
// off the island's edge and it is back at the round's spawn within a second, the round going on; the
// on-screen JUMP control and Space both jump.
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "app/frame_source.h"
#include "app/runner.h"
#include "flow/Main.h"
#include "hands/HandController.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"
#include "player/RagdollController.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

// The finger: whatever the case says, before each frame.
class Finger final : public Autoplay {
 public:
  std::function<void(Input&)> step;
  void beforeFrame(Scene&, Input& input, const GameTime&) override {
    if (step) step(input);
  }
};

class OnTheIsland : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("heist-robber-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      std::ostringstream report;
      auto store = SaveStore::open(dir / "progress.db", report);
      store->setInt("lvl", 0);
    }
    RunOptions options;
    options.save = dir / "progress.db";
    options.headless = true;
    options.autoplay = true;
    options.seed = 7;
    runner = std::make_unique<Runner>(options, out, err);
    auto f = std::make_unique<Finger>();
    finger = f.get();
    runner->setAutoplay(std::move(f));
    runner->prepare(frames);
  }
  void TearDown() override {
    runner.reset();
    fs::remove_all(dir);
  }
  void play(double seconds, const std::function<void()>& each = nullptr) {
    const double end = runner->time().time + seconds;
    while (runner->time().time < end) {
      runner->loop().frame(HeadlessFrames::kFrameSeconds);
      if (each) each();
    }
  }
  Main& main() { return *Main::main; }
  RagdollController& robber() { return *main().playerscript; }
  Vec3 hips() { return robber().Root->position(); }
  float hipsTilt() {
    float c = glm::clamp(glm::dot(robber().Root->up(), Vec3(0, 1, 0)), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
  }

  fs::path dir;
  std::ostringstream out, err;
  HeadlessFrames frames;
  std::unique_ptr<Runner> runner;
  Finger* finger = nullptr;
};

TEST_F(OnTheIsland, RunOffTheEdgeAndBackAtTheSpawnWithinASecond) {
  play(1.0);
  GameObject* house = main().reservedHouse();
  ASSERT_NE(house, nullptr);
  Vec3 spawn = house->findChild("PlayerSpawn")->position();
  size_t loot = main().levelStealItems.size();
  // Due south at full drag, off the island's southern shore and down.
  finger->step = [](Input& input) {
    input.setPointer(true, Vec2(540.0f, 1500.0f));
    input.setKnob(Vec2(0.0f, -Input::kKnobTravel));
  };
  double offAt = -1, backAt = -1;
  float speedBack = 0;
  bool held = false;
  for (int i = 0; i < 60 * 20 && backAt < 0; ++i) {
    play(1.0 / 60.0);
    if (offAt < 0 && hips().y < -0.5f) {
      offAt = runner->time().time;  // below the island's top: off it and falling
      finger->step = [](Input& input) { input.setPointer(false); };
    }
    if (offAt >= 0 && std::hypot(hips().x - spawn.x, hips().z - spawn.z) < 1.0f && hips().y > 1.0f) {
      backAt = runner->time().time;
      speedBack = glm::length(robber().rb->velocity());
      held = robber().GrabRight->hasJoint || robber().GrabLeft->hasJoint;
    }
  }
  ASSERT_GE(offAt, 0) << "never went over the edge; hips at " << hips().x << ", " << hips().y << ", " << hips().z;
  ASSERT_GE(backAt, 0) << "never put back";
  std::printf("off the island: back at the spawn %.2f s after dropping below its top\n", backAt - offAt);
  EXPECT_LE(backAt - offAt, 1.0);
  EXPECT_LT(speedBack, 1.0f);
  EXPECT_FALSE(held);
  // The round goes on: the same house, nothing lost, nothing delivered.
  play(3.0);
  EXPECT_EQ(main().reservedHouse(), house);
  EXPECT_FALSE(main().loose);
  EXPECT_EQ(main().levelStealItems.size(), loot);
  EXPECT_TRUE(robber().balanced);
  EXPECT_LT(hipsTilt(), 30.0f);
}

// The JUMP control, tapped, and Space, pressed, each make one jump.
TEST_F(OnTheIsland, TheJumpControlAndSpaceJump) {
  play(1.0);
  struct Case {
    const char* name;
    std::function<void(Input&)> press;
  } cases[] = {
      {"the JUMP control", [](Input& input) { input.tap("UI/Jump"); }},
      {"Space", [](Input& input) { input.pressKey("Space"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(1.5);
    float before = hips().y, top = before;
    uint32_t plays = robber().sounds[0]->plays();
    bool pressed = false;
    finger->step = [&](Input& input) {
      if (!pressed) c.press(input);
      pressed = true;
    };
    play(1.5, [&] { top = std::max(top, hips().y); });
    finger->step = nullptr;
    EXPECT_EQ(robber().sounds[0]->plays(), plays + 1);
    EXPECT_GT(top, before + 1.0f) << "hips rose " << top - before;
  }
}

}  // namespace
}  // namespace heist::test