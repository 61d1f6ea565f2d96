// Where the save file lives, and what happens when it cannot live there.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/store/store_fixture.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

class SaveLocation : public StoreTest {
 protected:
  // Expects open() to refuse `where` with a message that names it, and to leave no report line.
  void expectRefused(const fs::path& where, const fs::path& named) {
    try {
      SaveStore::open(where, report);
      ADD_FAILURE() << "opened " << where;
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(named.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(report.str(), "");
  }
};

TEST_F(SaveLocation, UnwritablePlacesThrowStoreErrorNamingThePath) {
  writeBytes(dir / "afile", "not a folder");
  fs::create_directory(dir / "afolder");
  const struct {
    fs::path where;
    fs::path named;
  } cases[] = {
      {dir / "afile" / "progress.db", dir / "afile"},                 // the folder is a file
      {dir / "afile" / "deeper" / "progress.db", dir / "afile"},      // an ancestor is a file
      {"/proc/heist-no-such-folder/progress.db", "/proc/heist-no-such-folder"},  // the folder cannot be made
      {"/proc/progress.db", "/proc/progress.db"},  // the folder exists but takes no new files, not even for root
      {dir / "afolder", dir / "afolder"},          // the save path is a folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where.string());
    expectRefused(c.where, c.named);
  }
  EXPECT_EQ(readBytes(dir / "afile"), "not a folder");
}

TEST_F(SaveLocation, ReadOnlyFolderAndFileThrowStoreError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root; /proc stands in for a read-only folder above";
  fs::create_directory(dir / "locked");
  chmod((dir / "locked").c_str(), 0555);
  expectRefused(dir / "locked" / "progress.db", dir / "locked" / "progress.db");
  chmod((dir / "locked").c_str(), 0755);

  SaveStore::open(file, report)->setInt("lvl", 4);
  chmod(file.c_str(), 0444);
  expectRefused(file, file);
  chmod(file.c_str(), 0644);
  // A healthy save in a folder that became read-only is refused, never mistaken for a damaged one and moved.
  chmod(dir.c_str(), 0555);
  expectRefused(file, file);
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(SaveStore::open(file, report)->getInt("lvl"), 4) << "a refused save is left as it was";
  EXPECT_EQ(report.str(), "");
}

// Sets or clears an environment variable for one test and puts it back afterwards.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(SaveLocation, DefaultPathFollowsTheEnvironmentAndMakesTheFolder) {
  const std::string save = (dir / "a" / "mine.db").string();
  const std::string xdg = (dir / "xdg").string();
  const std::string home = (dir / "home").string();
  const struct {
    const char* heistSave;
    const char* xdgDataHome;
    const char* home;
    fs::path expected;
  } cases[] = {
      {save.c_str(), xdg.c_str(), home.c_str(), dir / "a" / "mine.db"},
      {"", xdg.c_str(), home.c_str(), dir / "xdg" / "island-heist" / "progress.db"},
      {nullptr, xdg.c_str(), home.c_str(), dir / "xdg" / "island-heist" / "progress.db"},
      {nullptr, "relative/data", home.c_str(), dir / "home" / ".local" / "share" / "island-heist" / "progress.db"},
      {nullptr, nullptr, home.c_str(), dir / "home" / ".local" / "share" / "island-heist" / "progress.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.string());
    EnvVar a("HEIST_SAVE", c.heistSave), b("XDG_DATA_HOME", c.xdgDataHome), h("HOME", c.home);
    const fs::path got = defaultSavePath();
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(fs::is_directory(got.parent_path()));
    fs::remove_all(got.parent_path());
  }
}

TEST_F(SaveLocation, DefaultPathThatCannotBeMadeOrFoundThrows) {
  writeBytes(dir / "afile", "x");
  {
    EnvVar a("HEIST_SAVE", nullptr), b("XDG_DATA_HOME", (dir / "afile").c_str()), h("HOME", "/nonexistent");
    try {
      defaultSavePath();
      ADD_FAILURE() << "no error";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find((dir / "afile").string()), std::string::npos) << e.what();
    }
  }
  EnvVar a("HEIST_SAVE", nullptr), b("XDG_DATA_HOME", nullptr), h("HOME", nullptr);
  EXPECT_THROW(defaultSavePath(), StoreError);
}

}  // namespace
}  // namespace heist::test
