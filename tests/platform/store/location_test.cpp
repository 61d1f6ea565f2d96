// Where the save file lives, and what happens when it cannot live there.
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/analytics/events_file.h"
#include "platform/scene/data_folder.h"
#include "platform/settings/settings.h"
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
      {dir / "afile" / "progress.db", dir / "afile"},                            // the folder is a file
      {dir / "afile" / "deeper" / "progress.db", dir / "afile"},                 // an ancestor is a file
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

// Without a data folder of the user's there is none at all: never one shared between users such as /tmp, where
// one user's files would stand in another's way. Each file that would live there says so in one line.
TEST_F(SaveLocation, WithoutHomeOrXdgDataHomeNothingFallsBackToASharedFolder) {
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(home ? home : "(unset)");
    EnvVar a("HEIST_SAVE", nullptr), b("XDG_DATA_HOME", nullptr), h("HOME", home), e("HEIST_EVENTS", nullptr),
        s("HEIST_SETTINGS", nullptr);
    EXPECT_EQ(userDataFolder(), std::nullopt);
    EXPECT_EQ(userSettingsPath(), std::nullopt) << "no user settings to read, rather than someone else's";
    const std::string tail = ": neither XDG_DATA_HOME nor HOME names a folder of yours (set one of them, or ";
    try {
      defaultSavePath();
      ADD_FAILURE() << "a save path without a data folder";
    } catch (const StoreError& err) {
      EXPECT_EQ(std::string(err.what()), "no place for the save file" + tail + "HEIST_SAVE, or give --save FILE)");
    }
    try {
      defaultEventsPath();
      ADD_FAILURE() << "an events path without a data folder";
    } catch (const AnalyticsFileError& err) {
      EXPECT_EQ(std::string(err.what()), "no place for the analytics events file" + tail + "HEIST_EVENTS)");
    }
  }
}

// A place that takes no new files is refused with its real reason, not SQLite's guess at one.
TEST_F(SaveLocation, APlaceThatTakesNoFilesNamesTheRealCause) {
  const struct {
    fs::path where;
    const char* cause;
  } cases[] = {
      {"/sys/progress.db", "Permission denied"},           // refuses new files, root or not
      {"/proc/progress.db", "No such file or directory"},  // what the kernel says for /proc
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where.string());
    try {
      SaveStore::open(c.where, report);
      ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot use the save file \"" + c.where.string() +
                                           "\": cannot create files in its folder \"" + c.where.parent_path().string() +
                                           "\" (" + c.cause + ")");
    }
  }
}

}  // namespace
}  // namespace heist::test
