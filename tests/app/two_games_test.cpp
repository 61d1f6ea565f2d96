// Two games on one save: the second is refused before it writes anything, says which process has the save and
// exits with 2; the first plays on, and its progress is exactly what it earned, paid once.
#include <thread>

#include <gtest/gtest.h>

#include "platform/store/save_store.h"
#include "support.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

TEST(TwoGames, TheSecondOnASaveIsRefusedAndTheFirstsProgressIsExact) {
  TempDir dir;
  const fs::path save = dir / "progress.db";
  // The first game plays the island long enough to clear houses, and is under way when the second starts.
  const std::vector<std::string> firstGame = {"--headless", "--autoplay", "--seconds", "120"};
  StartedHeist first = startHeist(firstGame, dir, {}, "first");
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(save.string() + ".lock") && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(save.string() + ".lock")) << readText(first.errFile);

  HeistRun second = runHeist({"--headless", "--autoplay", "--seconds", "60", "--dump", (dir / "second.json").string()},
                             dir, {{"HEIST_EVENTS", (dir / "second-events.jsonl").string()}});
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_EQ(second.err, "heist: the save file \"" + save.string() + "\" is in use by another game (process " +
                            std::to_string(first.pid) +
                            "): close that game first, or play this one with another --save\n");
  EXPECT_FALSE(fs::exists(dir / "second.json")) << "the refused game writes no dump";
  EXPECT_FALSE(fs::exists(dir / "second-events.jsonl")) << "nor any events";

  HeistRun played = waitHeist(first);
  ASSERT_EQ(played.exitCode, 0) << played.err;
  // Exact: the same as the same game played alone (headless runs repeat exactly), every key of the progress.
  TempDir aloneDir;
  HeistRun alone = runHeist(firstGame, aloneDir);
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  ASSERT_NE(played.err.find("cleared"), std::string::npos) << "the game cleared houses: " << played.err;
  auto shared = SaveStore::open(save);
  auto own = SaveStore::open(aloneDir / "progress.db");
  std::vector<std::string> keys = {"lvl", "money", "RESmoney", "lasthouseid", "renew", "GDPR"};
  for (int i = 0; i <= 40; ++i) keys.push_back("house" + std::to_string(i));
  for (int i = 0; i <= 10; ++i) keys.push_back("islands" + std::to_string(i));
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(shared->hasKey(key), own->hasKey(key));
    EXPECT_EQ(shared->getInt(key), own->getInt(key)) << "each clear paid once";
  }
}

}  // namespace
}  // namespace heist::test
