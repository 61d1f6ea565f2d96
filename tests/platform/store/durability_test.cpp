// A save survives the game being killed at any moment: every write the game was told is done is there afterwards,
// and a group of writes is there whole or not at all.
#include <chrono>
#include <cstdint>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/store/store_fixture.h"

namespace heist::test {
namespace {

class DurableStore : public StoreTest {};

enum class Mode { single, group };

// Where a round kills the writer: after this many acknowledgements arrive, wait this long, then SIGKILL.
struct KillPoint {
  int afterAcks;
  int extraMicros;
};

constexpr KillPoint kKillPoints[] = {{0, 0},   {0, 300}, {1, 0},    {3, 70},  {10, 0},
                                     {25, 15}, {60, 0},  {97, 450}, {150, 5}, {230, 1200}};

// Runs one writer process on `file` until it is killed; returns the acknowledged counters in order.
std::vector<int32_t> killWriter(const std::filesystem::path& file, Mode mode, const std::string& prefix, KillPoint at) {
  int fds[2];
  if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    try {
      std::ostringstream ignored;
      auto store = SaveStore::open(file, ignored);
      for (int32_t i = 1; i < 1000000; ++i) {
        if (mode == Mode::single) {
          store->setInt(prefix + std::to_string(i), i);
        } else {
          // Four keys whose values must agree, like the four keys of a house clear.
          store->group([&] {
            store->setInt(prefix + "a", i);
            store->setInt(prefix + "b", i);
            store->setInt(prefix + "c", i);
            store->setInt(prefix + "d", i);
          });
        }
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  close(fds[1]);
  std::vector<int32_t> acks;
  int32_t v;
  while (static_cast<int>(acks.size()) < at.afterAcks && read(fds[0], &v, sizeof v) == sizeof v) acks.push_back(v);
  if (at.extraMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(at.extraMicros));
  kill(child, SIGKILL);
  // Acknowledgements the writer sent before it died are still in the pipe; they count as well.
  while (read(fds[0], &v, sizeof v) == sizeof v) acks.push_back(v);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer must die by the kill, not stop on its own (status " << status << ")";
  return acks;
}

TEST_F(DurableStore, EveryAcknowledgedWriteSurvivesAKill) {
  std::vector<std::vector<int32_t>> rounds;
  for (size_t r = 0; r < std::size(kKillPoints); ++r) {
    const std::string prefix = "r" + std::to_string(r) + "n";
    rounds.push_back(killWriter(file, Mode::single, prefix, kKillPoints[r]));
    auto store = openStore();
    ASSERT_EQ(report.str(), "") << "a killed writer must never make the save look damaged";
    // Every round so far, not only this one: later kills must not lose earlier progress.
    for (size_t q = 0; q <= r; ++q) {
      const std::string p = "r" + std::to_string(q) + "n";
      const auto& acks = rounds[q];
      for (size_t i = 0; i < acks.size(); ++i) {
        ASSERT_EQ(acks[i], static_cast<int32_t>(i + 1));
        ASSERT_EQ(store->getInt(p + std::to_string(acks[i])), acks[i]) << "round " << q << " ack " << acks[i];
      }
      // At most the one write in flight when the kill came got in unacknowledged.
      EXPECT_FALSE(store->hasKey(p + std::to_string(acks.size() + 2))) << "round " << q;
    }
  }
}

TEST_F(DurableStore, AGroupSurvivesAKillWholeOrNotAtAll) {
  for (size_t r = 0; r < std::size(kKillPoints); ++r) {
    const std::string p = "r" + std::to_string(r);
    const auto acks = killWriter(file, Mode::group, p, kKillPoints[r]);
    auto store = openStore();
    ASSERT_EQ(report.str(), "");
    const int32_t a = store->getInt(p + "a");
    EXPECT_EQ(store->getInt(p + "b"), a) << "round " << r;
    EXPECT_EQ(store->getInt(p + "c"), a) << "round " << r;
    EXPECT_EQ(store->getInt(p + "d"), a) << "round " << r;
    const int32_t acked = acks.empty() ? 0 : acks.back();
    EXPECT_GE(a, acked) << "round " << r << ": an acknowledged group was lost";
    EXPECT_LE(a, acked + 1) << "round " << r;
  }
}

}  // namespace
}  // namespace heist::test
