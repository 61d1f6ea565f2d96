// Two games on one save: the second is refused before it writes anything, says which process has the save and
// exits with 2; the first plays on, and its progress is exactly what it earned, paid once.
#include <regex>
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
  // The first game plays the island long enough to clear houses (but not the twenty that renew the world
  // and start the count again), and is under way when the second starts.
  StartedHeist first = startHeist({"--headless", "--autoplay", "--seconds", "90"}, dir, {}, "first");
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
  // "autoplay: house 0 cleared in 28.57 s, balance 100$": one line a clear, the balance after it.
  // A gate bought on the way says the balance after it too ("autoplay: gate 1 bought for 500$, balance 200$");
  // the twentieth clear renews the world ("lvl" starts again at 0, the balance waits at the trade house) and
  // the trade house pays it back ("autoplay: trade house paid 9500$").
  const std::regex line(
      R"(autoplay: (house \d+ cleared in [0-9.]+ s(, world renewed)?|gate \d+ bought for \d+\$), balance (-?\d+)\$|autoplay: trade house paid (\d+)\$)");
  int clears = 0;
  int balance = 0;
  for (std::sregex_iterator it(played.err.begin(), played.err.end(), line), end; it != end; ++it) {
    if ((*it)[4].matched) {
      balance += std::stoi((*it)[4]);
      continue;
    }
    if ((*it)[1].str().rfind("house", 0) == 0) ++clears;
    if ((*it)[2].matched) clears = 0;
    balance = std::stoi((*it)[3]);
  }
  ASSERT_TRUE(clears >= 1 || played.err.find("world renewed") != std::string::npos) << played.err;
  auto store = SaveStore::open(save);
  EXPECT_EQ(store->getInt("lvl"), clears);
  EXPECT_EQ(store->getInt("money"), balance) << "each clear paid once";
}

}  // namespace
}  // namespace heist::test
