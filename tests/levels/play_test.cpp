// The shipped level sequence, played through input and physics only: a level ends in its finish zone and
// through its falling platform, brick walls break open before the robber, the next level and a restart
// put him back at the start, and the way back to the island keeps the island's progress.
#include <cmath>

#include "flow/fallingplatform.h"
#include "flow/finishplayercollider.h"
#include "levels_world.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/particle_system.h"
#include "props/BrickKostil.h"

namespace heist::test {
namespace {

using Levels = LevelsWorld;

// Each test opens the level sequence at a saved level, pushes the joystick forward and runs real
// frames until something is seen to happen, then checks the labels, the robber's place and the
// saved counters. The waits go through until(), so a stuck robber ends in a failed assertion
// instead of an endless run. The levels and the island both call their counter "lvl" but keep
// separate values, which savedLevel() and islandLevel() read. Values for the island are therefore
// stored before open(), while the plain name still means the island's.
const Vec2 kWalk{0.0f, 60.0f};  // a steady walk up the course (+z), 6 units a second
constexpr float kDeck = 12.0f;  // the courses' walking height

TEST_F(Levels, TheFirstLevelEndsInItsFinishZoneAndNextPutsTheRobberAtTheStart) {
  store->setInt("lvl", 7);  // the island's own counter: house 7 next
  open(0);
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 1");
  EXPECT_EQ(label("UI/LevelCaption"), "Warm-up");
  const Vec3 start = hips().position();
  drag(kWalk);
  // At 6 units a second the finish beyond z 26 is a little over four seconds away, so twelve leave
  // ample room.
  ASSERT_TRUE(until(12.0, [&] { return finishPanelOpen(); })) << "hips reached z " << hips().position().z;
  lift();
  EXPECT_GT(hips().position().z, 26.0f) << "the panel opened with the robber at the finish";
  // The counter moves on when the level is finished, before Next is tapped. It counts from zero
  // and the label from one, so a saved 1 is shown as LVL 2.
  EXPECT_EQ(savedLevel(), 1);
  EXPECT_EQ(islandLevel(), 7) << "the levels never move the island's counter";

  frames(30);  // a moment to read the panel
  tap("UI/FinishPanel/Next");
  frames(30);
  EXPECT_FALSE(object("UI/FinishPanel").activeSelf());
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 2");
  EXPECT_EQ(label("UI/LevelCaption"), "Break the wall");
  // Only x and z are compared, as the height may differ while he settles. The next check holds the
  // hips above 12 + 1.2 = 13.2, which a robber lying down or fallen off would not reach.
  EXPECT_LT(glm::distance(Vec2(hips().position().x, hips().position().z), Vec2(start.x, start.z)), 1.0f)
      << "back at the start";
  EXPECT_GT(hips().position().y, kDeck + 1.2f) << "on his feet on the start pad";
  EXPECT_EQ(scene().findAll<finishplayercollider>().size(), 1u) << "one level copy lives at a time";
}

TEST_F(Levels, TheClearingSphereBreaksTheWallOpenAndTheRobberWalksThroughToTheFinish) {
  open(1);
  std::vector<BrickKostil*> bricks = scene().findAll<BrickKostil>();
  ASSERT_EQ(bricks.size(), 25u);
  frames(5);
  for (BrickKostil* b : bricks) ASSERT_TRUE(b->object().get<RigidBody>()->isKinematic) << "the wall stands frozen";
  // Read while the bricks are still frozen, since the first brick may be knocked away later.
  const float wallZ = bricks[0]->object().position().z;

  drag(kWalk);
  size_t mostDust = 0;
  bool through = until(20.0, [&] {
    // Dust is short-lived, so the highest count is kept frame by frame. A single reading once he
    // is through could come too late.
    mostDust = std::max(mostDust, ParticleSystem::of(scene())->aliveParticles());
    return hips().position().z > wallZ + 3.0f;
  });
  ASSERT_TRUE(through) << "stuck at z " << hips().position().z;
  int moved = 0;
  for (BrickKostil* b : bricks)
    if (glm::distance(b->object().position(), Vec3(b->object().position().x, b->object().position().y, wallZ)) > 0.5f ||
        b->object().layer() != BrickKostil::kLooseLayer || b->object().position().y < 11.0f)
      ++moved;
  EXPECT_GE(moved, 6) << "a way was broken through the wall";
  EXPECT_GT(mostDust, 10u) << "bricks breaking loose burst into dust";
  ASSERT_TRUE(until(12.0, [&] { return finishPanelOpen(); }));
  lift();
  EXPECT_EQ(savedLevel(), 2);
  // Two seconds of frames, enough for the last dust to die and its emitters to be removed.
  frames(120);
  EXPECT_EQ(ParticleSystem::of(scene())->aliveParticles(), 0u);
  EXPECT_TRUE(scene().findAll<ParticleEmitter>().empty()) << "finished dust leaves nothing behind";
}

TEST_F(Levels, ThePlatformFallsUnderTheRobberItsReadOutCountsDownAndTheLevelEnds) {
  open(2);
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 3");
  fallingplatform& platform = *scene().findFirst<fallingplatform>();
  frames(30);
  EXPECT_EQ(label("UI/Meters"), "9m") << "the platform waits at the deck's height";
  drag(kWalk);
  // The platform waits level with the deck at 12, so a height below 11 means that it is truly
  // falling.
  ASSERT_TRUE(until(8.0, [&] { return platform.object().position().y < 11.0f; })) << "the platform never fell";
  lift();
  bool countedDown = false;
  int last = 100;
  ASSERT_TRUE(until(4.0, [&] {
    std::string t = label("UI/Meters");
    // Drops the trailing "m" before parsing: "9m" gives 9 and "-1m" gives -1.
    int m = std::stoi(t.substr(0, t.size() - 1));
    countedDown = countedDown || m < last;
    // The read-out may stand still between frames but must never rise while the platform falls.
    EXPECT_LE(m, last);
    last = m;
    return platform.hasEnded();
  }));
  EXPECT_TRUE(countedDown);
  EXPECT_FALSE(finishPanelOpen());
  // The panel follows the platform's end after a delay, so it is still shut at the check above and
  // must open within 2.6 seconds.
  ASSERT_TRUE(until(2.6, [&] { return finishPanelOpen(); }));
  EXPECT_EQ(savedLevel(), 3);
  EXPECT_LT(hips().position().y, 8.0f) << "the robber rode it down";
  EXPECT_EQ(label("UI/Meters").back(), 'm');
  EXPECT_EQ(label("UI/Meters").front(), '-') << "below the finish height";
}

TEST_F(Levels, TheLastLevelWrapsToTheThirdAndRestartRebuildsTheLevel) {
  open(3);
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 4");
  drag(kWalk);
  ASSERT_TRUE(until(25.0, [&] { return finishPanelOpen(); })) << "hips at z " << hips().position().z;
  lift();
  // The fourth level is saved as 3. Going on from it gives 2 instead of 4, which the label shows
  // as LVL 3.
  EXPECT_EQ(savedLevel(), 2) << "after the last level the sequence goes on at the third";
  frames(30);  // a moment to read the panel
  tap("UI/FinishPanel/Next");
  frames(30);
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 3");
  // Part way along, the restart control puts him back and rebuilds a fresh platform.
  drag(kWalk);
  // One second of walking takes him about six units along, so the later check that z is within one
  // unit of zero needs a real restart.
  frames(60);
  lift();
  // A Ref can still be asked whether its object lives after the restart has destroyed it, which a
  // plain pointer could not.
  Ref<GameObject> first = scene().findFirst<fallingplatform>()->object();
  tap("UI/Restart");
  frames(30);
  EXPECT_FALSE(first.live());
  EXPECT_LT(std::abs(hips().position().z), 1.0f);
  EXPECT_GT(hips().position().y, kDeck + 1.2f);
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 3");
}

TEST_F(Levels, ASavedCounterNamingNoLevelIsReportedAndTheSequenceStartsAgain) {
  store->setInt("lvl", 5);
  ::testing::internal::CaptureStderr();
  // Standard error is captured before this call because the bad counter is reported while the
  // level is being built. The message has to name both the value and the save file.
  open(9);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("holds 9"), std::string::npos) << said;
  EXPECT_NE(said.find("progress.db"), std::string::npos) << said;
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 1");
  EXPECT_EQ(scene().findAll<finishplayercollider>().size(), 1u);
  // The bad value is replaced by 0 in the store, so the next opening does not meet it again, and
  // the island's 5 stays as it was.
  EXPECT_EQ(savedLevel(), 0);
  EXPECT_EQ(islandLevel(), 5);
}

TEST_F(Levels, TheIslandControlGoesBackToTheIslandWithItsProgressAndLevelsComesBack) {
  store->setInt("lvl", 4);
  store->setInt("money", 1234);
  open(2);
  EXPECT_EQ(label("UI/MoneyBox/Money"), "1234$") << "the balance is the island's";
  tap("UI/Island");
  frames(2);
  EXPECT_EQ(scene().name(), "island");
  EXPECT_EQ(islandLevel(), 4);
  EXPECT_EQ(savedLevel(), 2);
  // While the levels are in play the store reads "lvl" under another name. If that renaming
  // outlived the scene, the island would find 2 where its own counter says 4.
  EXPECT_TRUE(store->keyNames().empty()) << "the island reads its own counter";
  // And the island's LEVELS control opens the sequence again where it was left.
  frames(60);
  tap("UI/Levels");
  frames(2);
  ASSERT_EQ(scene().name(), "levels");
  EXPECT_EQ(label("UI/LevelNumber"), "LVL 3");
  EXPECT_EQ(islandLevel(), 4);
}

}  // namespace
}  // namespace heist::test
