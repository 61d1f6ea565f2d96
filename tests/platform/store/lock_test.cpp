// One game per save: a store holds its save's lock for as long as it is open. Stores of one process share it;
// another process is refused, told which process has the save, and touches nothing.
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/store_fixture.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

class SaveLockTest : public StoreTest {
 protected:
  fs::path lockFile() const { return file.string() + ".lock"; }
};

TEST_F(SaveLockTest, StoresOfOneProcessShareTheLockWhichGoesWithTheLast) {
  auto a = openStore();
  EXPECT_EQ(readBytes(lockFile()), std::to_string(::getpid()) + "\n") << "the lock file names its holder";
  {
    auto b = openStore();  // the tools' Delete Save and the game in one process
    b->setInt("lvl", 3);
  }
  EXPECT_TRUE(fs::exists(lockFile())) << "the first store still holds the save";
  EXPECT_EQ(a->getInt("lvl"), 3);
  a.reset();
  EXPECT_FALSE(fs::exists(lockFile())) << "nothing is left behind once the save is closed";
  // A lock file left by a game that was killed holds no lock: the next game takes it.
  writeBytes(lockFile(), "999999\n");
  EXPECT_EQ(openStore()->getInt("lvl"), 3);
}

TEST_F(SaveLockTest, AnotherProcessIsRefusedNamingItAndTouchesNothing) {
  openStore()->setInt("money", 70);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first game: opens the save, plays on it, and keeps it until told to stop.
    auto store = SaveStore::open(file, report);
    store->setInt("lvl", 5);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(3);
    if (read(done[0], &c, 1) != 1) _exit(3);
    store.reset();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  try {
    SaveStore::open(file, report);
    ADD_FAILURE() << "a second process opened a save in use";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()), "the save file \"" + file.string() + "\" is in use by another game (process " +
                                         std::to_string(child) +
                                         "): close that game first, or play this one with another --save");
  }
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(dir)) after.push_back(e.path().filename().string());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, names) << "the refused game made, moved or removed no file";
  EXPECT_EQ(report.str(), "");
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto store = openStore();
  EXPECT_EQ(store->getInt("lvl"), 5);
  EXPECT_EQ(store->getInt("money"), 70);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace heist::test
