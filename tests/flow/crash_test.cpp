// A kill at any point of a clear leaves saved progress that the game wrote as a whole: never "lvl"
// advanced without its reward, the robbed house or its "lasthouseid", never a renewal half done.
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "flow/world_fixture.h"

namespace heist::test {

static int32_t costOf(int i) { return 100 + 10 * i; }

// In the child: clears house after house, across renewals, for as long as it lives.
[[noreturn]] static void clearForever(World& w, Services& services, const std::filesystem::path& file,
                                      std::function<Main&()> build) {
  std::ostringstream report;
  std::unique_ptr<SaveStore> store = SaveStore::open(file, report);
  services.store = store.get();
  for (;;) {
    Main* m = &build();
    for (int guard = 0; guard < 40; ++guard) {
      m->NewHouseClear();
      if (store->getInt("renew") == 1 && !store->hasKey("lvl")) break;  // renewed: the scene reloads
      m->NewContinueButton();
    }
  }
}

class CrashSafety : public World {};

TEST_F(CrashSafety, KilledDuringClearsTheSaveIsAlwaysOneTheGameWroteWhole) {
  std::filesystem::path file = dir / "crash.db";
  std::mt19937 rng(12345);
  int32_t sumAll = 0;
  for (int i = 0; i < 20; ++i) sumAll += costOf(i);
  int renewalsSeen = 0, clearsSeen = 0;
  const int kills = 40;
  for (int k = 0; k < kills; ++k) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The parent's store stays untouched here; the child opens its own.
      (void)store.release();
      clearForever(*this, services, file, [this]() -> Main& {
        fresh();
        Main& m = makeMain(houses(20));
        start();
        return m;
      });
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 40000)(rng)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

    std::ostringstream r;
    auto saved = SaveStore::open(file, r);
    ASSERT_TRUE(r.str().empty()) << r.str();
    SCOPED_TRACE("kill " + std::to_string(k));
    int32_t reserve = saved->getInt("RESmoney");
    EXPECT_EQ(reserve % sumAll, 0) << "a renewal keeps exactly the balance of twenty clears";
    renewalsSeen = std::max(renewalsSeen, reserve / sumAll);
    if (!saved->hasKey("lvl")) {
      // Before the first start, or right after a renewal.
      EXPECT_FALSE(saved->hasKey("money") && saved->getInt("money") != 0);
      for (int i = 0; i < 20; ++i) EXPECT_FALSE(saved->hasKey("house" + std::to_string(i)));
      continue;
    }
    int32_t lvl = saved->getInt("lvl");
    ASSERT_GE(lvl, 0);
    ASSERT_LT(lvl, 20) << "the twentieth clear and its renewal land together";
    clearsSeen = std::max(clearsSeen, lvl);
    int32_t expected = 0;
    for (int i = 0; i < lvl; ++i) expected += costOf(i);
    EXPECT_EQ(saved->getInt("money"), expected) << "lvl " << lvl;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(saved->getInt("house" + std::to_string(i)), i < lvl ? 1 : 0) << i;
    EXPECT_EQ(saved->getInt("lasthouseid"), lvl > 0 ? lvl - 1 : 0);
  }
  // The run must actually have got somewhere for the checks to mean anything.
  EXPECT_GT(clearsSeen + renewalsSeen * 20, 5);
  std::cout << "[ crash ] " << kills << " kills; furthest: " << renewalsSeen << " renewals, lvl up to " << clearsSeen
            << "\n";
}

}  // namespace heist::test
