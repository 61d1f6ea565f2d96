// SQLite's memory on recycled blocks: installed before the first save is opened, and SQLite's own calls
// (grow, shrink, size) keep what a block held, across the shelves' sizes and past the largest kept.
#include "platform/store/sqlite_memory.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace heist::test {
namespace {

TEST(SqliteMemory, InstalledAndKeepsContentThroughResizes) {
  ASSERT_TRUE(sqlitememory::installed());
  // From one byte to past the largest kept block and back down.
  const int sizes[] = {1, 15, 16, 17, 200, 4096, 16368, 16385, 70000, 33, 1};
  void* p = sqlite3_malloc(sizes[0]);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x5a, size_t(sizes[0]));
  int held = sizes[0];
  for (int size : sizes) {
    p = sqlite3_realloc(p, size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_GE(int(sqlite3_msize(p)), size);
    const auto* bytes = static_cast<const unsigned char*>(p);
    const int kept = held < size ? held : size;
    for (int i = 0; i < kept; ++i) ASSERT_EQ(bytes[i], 0x5a) << "byte " << i << " after resizing to " << size;
    std::memset(p, 0x5a, size_t(size));
    held = size;
  }
  sqlite3_free(p);
  sqlite3_free(nullptr);  // as SQLite allows
}

TEST(SqliteMemory, ADatabaseWorksOnIt) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* put = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2)", -1, &put, nullptr), SQLITE_OK);
  for (int i = 0; i < 5000; ++i) {
    std::string key = "key-" + std::to_string(i) + std::string(size_t(i % 300), 'x');
    sqlite3_bind_text(put, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(put, 2, i);
    ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_reset(put);
  }
  sqlite3_finalize(put);
  sqlite3_stmt* sum = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(v), sum(length(k)) FROM t", -1, &sum, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(sum), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(sum, 0), 5000);
  EXPECT_EQ(sqlite3_column_int64(sum, 1), 4999LL * 5000 / 2);
  sqlite3_finalize(sum);
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

}  // namespace
}  // namespace heist::test
