#include <limits>

#include "platform/store/store_fixture.h"

namespace heist::test {
namespace {

class BasicStore : public StoreTest {};

TEST_F(BasicStore, AbsentKeyReadsZeroAndIsNotThere) {
  auto store = openStore();
  EXPECT_FALSE(store->hasKey("lvl"));
  EXPECT_EQ(store->getInt("lvl"), 0);
  EXPECT_FALSE(store->hasKey(""));
  EXPECT_EQ(report.str(), "");
  EXPECT_EQ(store->path(), file);
}

TEST_F(BasicStore, ValuesReadBackExactlyAcrossReopen) {
  const std::pair<std::string, int32_t> values[] = {
      {"lvl", 7},
      {"money", 0},  // a stored 0 is present, unlike an absent key
      {"RESmoney", -1},
      {"house12", std::numeric_limits<int32_t>::max()},
      {"islands3", std::numeric_limits<int32_t>::min()},
      {"key with 'quotes'; DROP TABLE progress; --", 42},
      {"\xc3\xa9t\xc3\xa9", 5},
      {std::string(1000, 'k'), 9},
  };
  {
    auto store = openStore();
    for (const auto& [k, v] : values) store->setInt(k, v);
    for (const auto& [k, v] : values) {
      EXPECT_TRUE(store->hasKey(k)) << k;
      EXPECT_EQ(store->getInt(k), v) << k;
    }
  }
  auto store = openStore();
  for (const auto& [k, v] : values) {
    EXPECT_TRUE(store->hasKey(k)) << k;
    EXPECT_EQ(store->getInt(k), v) << k;
  }
  // Keys are exact: neither a prefix nor a different case finds a value.
  EXPECT_FALSE(store->hasKey("house1"));
  EXPECT_FALSE(store->hasKey("LVL"));
  EXPECT_EQ(report.str(), "");
}

TEST_F(BasicStore, OverwriteKeepsTheLastValue) {
  auto store = openStore();
  store->setInt("money", 100);
  store->setInt("money", -250);
  EXPECT_EQ(store->getInt("money"), -250);
  store.reset();
  EXPECT_EQ(openStore()->getInt("money"), -250);
}

TEST_F(BasicStore, DeleteAllErasesEveryKeyDurablyAndTheStoreGoesOn) {
  {
    auto store = openStore();
    store->setInt("lvl", 19);
    store->setInt("house3", 1);
    store->setInt("GDPR", 1);
    store->deleteAll();
    EXPECT_FALSE(store->hasKey("lvl"));
    EXPECT_FALSE(store->hasKey("GDPR"));
    store->setInt("renew", 1);  // what a renewal writes right after erasing
  }
  auto store = openStore();
  EXPECT_FALSE(store->hasKey("lvl"));
  EXPECT_FALSE(store->hasKey("house3"));
  EXPECT_FALSE(store->hasKey("GDPR"));
  EXPECT_EQ(store->getInt("renew"), 1);
}

TEST_F(BasicStore, TwoStoresOnOneFileSeeEachOthersWrites) {
  auto a = openStore();
  auto b = openStore();
  a->setInt("lvl", 3);
  EXPECT_EQ(b->getInt("lvl"), 3);
  b->group([&] { b->setInt("money", 50); });
  EXPECT_EQ(a->getInt("money"), 50);
}

TEST_F(BasicStore, EmptyFileIsANewSave) {
  // A 0-byte file is what a save looks like when the game stopped before its first write: nothing to keep, so it
  // becomes the store without a report and without a set-aside copy.
  writeBytes(file, "");
  {
    auto store = openStore();
    EXPECT_FALSE(store->hasKey("lvl"));
    store->setInt("lvl", 1);
  }
  EXPECT_EQ(report.str(), "");
  EXPECT_EQ(openStore()->getInt("lvl"), 1);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path() != file;
  EXPECT_EQ(entries, 0) << "only the save file itself remains after a clean close";
}

}  // namespace
}  // namespace heist::test
