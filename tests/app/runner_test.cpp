// The runner's services and its seams: what a run sets up for the behaviours, and that a player plugged in
// through the Autoplay hook acts on the very frame it presses, like a finger.
#include "app/runner.h"

#include <sstream>

#include <gtest/gtest.h>

#include "support.h"
#include "test_kinds.h"

namespace heist::test {
namespace {

TEST(Runner, SetsUpEveryServiceForAHeadlessRun) {
  TempDir dir;
  RunOptions options;
  options.scene = fixture("plain.json");
  options.save = dir / "progress.db";
  options.frames = 30;
  options.seed = 42;
  options.debug = true;
  std::ostringstream out, err;
  HeadlessFrames frames;
  Runner runner(options, out, err);
  runner.prepare(frames);
  runner.run();
  runner.finish();

  Services& s = runner.services();
  EXPECT_TRUE(s.headless);
  EXPECT_TRUE(s.debugDraw);
  ASSERT_NE(s.time, nullptr);
  ASSERT_NE(s.input, nullptr);
  ASSERT_NE(s.wallClock, nullptr);
  ASSERT_NE(s.scenes, nullptr);
  ASSERT_NE(s.store, nullptr);
  EXPECT_EQ(s.store->path(), std::filesystem::absolute(dir / "progress.db"));
  EXPECT_EQ(s.scenes->current()->name(), "plain");
  // Headless: real time moves with game time, frame by frame.
  EXPECT_EQ(s.time->frameCount, 30u);
  EXPECT_EQ(s.time->realTime, s.time->time);
  // --seed seeds the one generator: it goes on as a fresh one with that seed would.
  Random same(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.random->range(0, 1000000), same.range(0, 1000000));
  EXPECT_EQ(err.str(), "");
}

// Presses at frame 10 and lets go at frame 20, as the built-in player will when it plays a round.
class PressingPlayer : public Autoplay {
 public:
  int before = 0, after = 0;
  void beforeFrame(Scene& scene, Input& input, const GameTime& time) override {
    ++before;
    if (time.frameCount == 10) input.setPointer(true);
    if (time.frameCount == 20) input.setPointer(false);
  }
  void afterFrame(Scene& scene, const GameTime& time) override { ++after; }
};

TEST(Runner, TheAutoplayActsBeforeTheFramesInputIsRead) {
  TempDir dir;
  RunOptions options;
  options.scene = fixture("recorder.json");
  options.save = dir / "progress.db";
  options.frames = 25;
  options.autoplay = true;
  std::ostringstream out, err;
  HeadlessFrames frames;
  Runner runner(options, out, err);
  auto player = std::make_unique<PressingPlayer>();
  PressingPlayer& p = *player;
  runner.setAutoplay(std::move(player));
  runner.prepare(frames);
  runner.run();
  InputRecorder& rec = *runner.scenes().current()->findFirst<InputRecorder>();
  EXPECT_EQ(rec.presses, std::vector<int32_t>{10});
  EXPECT_EQ(rec.releases, std::vector<int32_t>{20});
  EXPECT_EQ(p.before, 25);
  EXPECT_EQ(p.after, 25);
}

TEST(Runner, TheProgramAcceptsAutoplay) {
  TempDir dir;
  HeistRun run = runHeist({"--headless", "--autoplay", "--frames", "3"}, dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
}  // namespace heist::test
