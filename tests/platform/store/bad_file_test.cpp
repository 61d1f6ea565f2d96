// A save file that is damaged or belongs to someone else is kept, byte for byte, under a new name; the game says
// so in one line and starts with fresh progress.
#include <algorithm>
#include <functional>
#include <random>

#include <sqlite3.h>

#include "platform/store/store_fixture.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

// The same size and seed give the same bytes on every run, since the mt19937 sequence is fixed by
// the C++ standard; a failing case can be repeated. Each character keeps the low 8 bits of one
// 32-bit draw.
std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Builds an SQLite file with raw SQL, as another program (or an old or future game) would.
void sqliteFile(const fs::path& file, const std::string& sql, bool keepWal = false) {
  // Opens the file if it is there and creates it if not, so the cases below can also alter a save
  // that realSave has just written.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Closing the last connection normally copies the write-ahead log into the database and deletes
  // it. This switch leaves the -wal file beside the database.
  if (keepWal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_close(db);
}

// A real save of the game with enough keys to fill several pages.
void realSave(const fs::path& file) {
  // The store's messages go to a throwaway stream, so the fixture's report holds only what the
  // opening under test says.
  std::ostringstream ignored;
  auto store = SaveStore::open(file, ignored);
  // One group makes all 402 writes a single commit instead of one each.
  store->group([&] {
    for (int i = 0; i < 400; ++i) store->setInt("house" + std::to_string(i) + std::string(20, 'x'), i);
    store->setInt("lvl", 7);
    store->setInt("money", 1234);
  });
}

void truncateTo(const fs::path& file, uintmax_t size) { fs::resize_file(file, size); }

// One way to spoil a save. The name ends up in the test's name, so it may hold only letters,
// digits and underscores.
struct BadFile {
  const char* name;
  std::function<void(const fs::path&)> make;
};

// Each entry becomes its own test. Those that begin with realSave start from a good save and
// change one thing, so that change is what the store has to notice.
const BadFile kBadFiles[] = {
    {"RandomBytes", [](const fs::path& f) { writeBytes(f, randomBytes(8192, 1)); }},
    {"SqliteHeaderThenGarbage",
     [](const fs::path& f) { writeBytes(f, std::string("SQLite format 3\0", 16) + randomBytes(4096, 2)); }},
    {"TextFile", [](const fs::path& f) { writeBytes(f, "lvl=3\nmoney=120\n# my notes\n"); }},
    {"RealSaveTruncatedInsideHeader",
     [](const fs::path& f) {
       realSave(f);
       // An SQLite header is 100 bytes long, so 60 cuts it short.
       truncateTo(f, 60);
     }},
    {"RealSaveTruncatedMidPage",
     [](const fs::path& f) {
       realSave(f);
       // A database is a whole number of pages, so half of it plus 100 ends inside one: ten pages
       // of 4096 are 40960 bytes, cut to 20580, which is five pages and 100 bytes. The header
       // itself stays whole.
       truncateTo(f, fs::file_size(f) / 2 + 100);
     }},
    {"RealSaveWithDamagedPage",
     [](const fs::path& f) {
       realSave(f);
       std::string bytes = readBytes(f);
       std::string junk = randomBytes(600, 3);
       // With 4096-byte pages this overwrites bytes 8200 to 8799, in the third page. The header in
       // the first page is untouched, so a look at the header alone would not find the damage.
       std::copy(junk.begin(), junk.end(), bytes.begin() + 2 * 4096 + 8);  // inside a table page
       writeBytes(f, bytes);
     }},
    {"OtherProgramsDatabase",
     [](const fs::path& f) {
       sqliteFile(f, "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO users VALUES (1, 'ann');");
     }},
    {"OtherProgramsApplicationId",
     [](const fs::path& f) {
       // The table has our name and an lvl of 3, yet the test expects no lvl afterwards: data that
       // resembles ours is not taken over.
       sqliteFile(f,
                  "PRAGMA application_id = 305419896; CREATE TABLE progress (key TEXT PRIMARY KEY, value INT);"
                  "INSERT INTO progress VALUES ('lvl', 3);");
     }},
    {"OtherProgramsDatabaseWithItsLog",
     [](const fs::path& f) {
       sqliteFile(f, "PRAGMA journal_mode = WAL; CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('keep me');",
                  /*keepWal=*/true);
       // Without the log the test would take hadWal as false and skip comparing it, so the case
       // insists that it exists.
       ASSERT_TRUE(fs::exists(fs::path(f.string() + "-wal")));
     }},
    {"FutureSaveFormat",
     [](const fs::path& f) {
       realSave(f);
       // Only the version number is changed; the progress inside is still that of a good save.
       sqliteFile(f, "PRAGMA user_version = 2;");
     }},
    {"OurIdButNoProgressTable",
     [](const fs::path& f) {
       sqliteFile(f,
                  "PRAGMA application_id = 1232299109; PRAGMA user_version = 1;"
                  "CREATE TABLE other (x);");
     }},
    {"OurIdButProgressTableOfAnotherShape",
     [](const fs::path& f) {
       sqliteFile(f,
                  "PRAGMA application_id = 1232299109; PRAGMA user_version = 1;"
                  "CREATE TABLE progress (name TEXT, amount REAL); INSERT INTO progress VALUES ('lvl', 2.5);");
     }},
    // Our header and the columns we read, but not our table: each would fail on the first write or read back a
    // value cut to 32 bits.
    {"OurIdButProgressWithoutPrimaryKey",
     [](const fs::path& f) {
       sqliteFile(f,
                  "PRAGMA application_id = 1232299109; PRAGMA user_version = 1;"
                  "CREATE TABLE progress (key TEXT NOT NULL, value INTEGER NOT NULL); "
                  "INSERT INTO progress VALUES ('money', 100);");
     }},
    {"OurIdButValuesBeyond32Bits",
     [](const fs::path& f) {
       // The value is 2^33 + 100, so its low 32 bits alone would read as a believable 100.
       sqliteFile(f,
                  "PRAGMA application_id = 1232299109; PRAGMA user_version = 1;"
                  "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID; "
                  "INSERT INTO progress VALUES ('money', 8589934692);");
     }},
    {"OurTableWithSomeoneElsesTrigger",
     [](const fs::path& f) {
       realSave(f);
       // Reading would still work with this trigger; it aborts only when an existing row is
       // updated.
       sqliteFile(f, "CREATE TRIGGER no_writes BEFORE UPDATE ON progress BEGIN SELECT RAISE(ABORT, 'no'); END;");
     }},
    {"OurTableBesideAnotherTable",
     [](const fs::path& f) {
       realSave(f);
       sqliteFile(f, "CREATE TABLE extra (x INTEGER);");
     }},
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

// Serves both the TEST_P run over the table and the plain TEST_F tests below. The latter have no
// parameter, so they must not call GetParam.
class BadSaveFile : public StoreTest, public ::testing::WithParamInterface<BadFile> {
 protected:
  // Every file in the folder whose name starts with `progress.db.corrupt-`, companions excluded.
  std::vector<fs::path> setAsideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
      if (name.starts_with("progress.db.corrupt-") && !companion) out.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_P(BadSaveFile, IsSetAsideReportedOnceAndAFreshStoreWorks) {
  GetParam().make(file);
  // The bytes and any log are read before the store opens, because opening is what moves them
  // away.
  const std::string original = readBytes(file);
  const fs::path wal = file.string() + "-wal";
  const bool hadWal = fs::exists(wal);
  const std::string originalWal = hadWal ? readBytes(wal) : "";

  {
    auto store = openStore();
    const auto aside = setAsideFiles();
    // Fatal on purpose: the lines below index aside[0].
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), original) << "the set-aside file must keep the original bytes";
    if (hadWal) {
      EXPECT_EQ(readBytes(aside[0].string() + "-wal"), originalWal);
    }

    const std::string line = report.str();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find(file.string()), std::string::npos) << line;
    EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;

    // Several cases hold an lvl or money of their own, such as 7 and 1234 from realSave; none of
    // it may leak into the fresh store.
    EXPECT_FALSE(store->hasKey("lvl"));
    EXPECT_FALSE(store->hasKey("money"));
    store->setInt("lvl", 2);
    store->group([&] { store->setInt("money", 40); });
  }
  // Emptied so that the next check sees only what the second opening reports. The first store has
  // been closed by the end of its block.
  report.str("");
  auto store = openStore();
  EXPECT_EQ(report.str(), "") << "the fresh save must open cleanly";
  EXPECT_EQ(store->getInt("lvl"), 2);
  EXPECT_EQ(store->getInt("money"), 40);
  EXPECT_EQ(setAsideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BadSaveFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadSaveFile, SecondSetAsideNeverOverwritesTheFirst) {
  writeBytes(file, "first bad file");
  // Opening sets the bad file aside, and the reset closes the fresh store at once so the path can
  // be overwritten again.
  openStore().reset();
  writeBytes(file, "second bad file");
  openStore().reset();
  const auto aside = setAsideFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {readBytes(aside[0]), readBytes(aside[1])};
  // Compared by content, since the order of the names need not tell which file came first.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first bad file", "second bad file"}));
}

// The counterpart to the table: the same realSave, left unaltered, opens without a report and
// keeps its values.
TEST_F(BadSaveFile, HealthySaveIsNeverSetAside) {
  realSave(file);
  auto store = openStore();
  EXPECT_EQ(report.str(), "");
  EXPECT_TRUE(setAsideFiles().empty());
  EXPECT_EQ(store->getInt("lvl"), 7);
  EXPECT_EQ(store->getInt("house399" + std::string(20, 'x')), 399);
}

}  // namespace
}  // namespace heist::test
