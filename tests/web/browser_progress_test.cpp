// The browser's saved-progress table: what reads back, which copy the page starts from, and SaveStore's
// promises (one durable write per change or per group, groups all or nothing) kept with a persist step
// that can fail as a full or refused browser storage does.
#include "platform/store/browser_progress.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace heist::test {
namespace {

ProgressRecord record(uint64_t sequence, std::map<std::string, int32_t, std::less<>> values) {
  return ProgressRecord{sequence, std::move(values)};
}

// The values include both ends of the 32-bit range. The lowest is written as -2147483647 - 1
// because 2147483648 doesn't fit an int, so negating it would give a wider type.
TEST(BrowserProgressText, ARecordReadsBackExactly) {
  const ProgressRecord r = record(7, {{"lvl", 3}, {"money", 2147483647}, {"house4", -2147483647 - 1}, {"", 0}});
  const DecodedProgress d = decodeProgress(encodeProgress(r));
  // An assertion, not an expectation, because the lines below dereference the record.
  ASSERT_TRUE(d.record) << d.problem;
  EXPECT_EQ(d.record->sequence, 7u);
  EXPECT_EQ(d.record->values, r.values);
}

struct BadText {
  const char* name;
  const char* text;
  const char* problem;  // part of the reason given
};

// Ordered from the outside in: the JSON itself, its top-level type, the format name, the version,
// the sequence, the values object and finally single values. Each text is sound up to the point it
// tests, so the reason given shows which check refused it. 2147483648 is one past the largest
// 32-bit value.
const BadText kBadTexts[] = {
    {"cut short", R"({"format": "island-heist-progress", "version": 1, "seq)", "not JSON"},
    {"not an object", R"([1, 2])", "not a JSON object"},
    {"another program's", R"({"format": "notes", "version": 1, "sequence": 1, "values": {}})", "not Island Heist"},
    {"a later version", R"({"format": "island-heist-progress", "version": 2, "sequence": 1, "values": {}})",
     "version 2"},
    {"negative sequence", R"({"format": "island-heist-progress", "version": 1, "sequence": -1, "values": {}})",
     "sequence"},
    {"values a list", R"({"format": "island-heist-progress", "version": 1, "sequence": 1, "values": []})", "values"},
    {"a fraction", R"({"format": "island-heist-progress", "version": 1, "sequence": 1, "values": {"money": 1.5}})",
     "\"money\""},
    {"past 32 bits",
     R"({"format": "island-heist-progress", "version": 1, "sequence": 1, "values": {"money": 2147483648}})",
     "\"money\""},
    {"a text value", R"({"format": "island-heist-progress", "version": 1, "sequence": 1, "values": {"lvl": "2"}})",
     "\"lvl\""},
};

class BrowserProgressBadText : public ::testing::TestWithParam<BadText> {};

// Only a fragment of the reason is matched, so its wording may change as long as it still names
// the offending part.
TEST_P(BrowserProgressBadText, IsRefusedWithTheReason) {
  const DecodedProgress d = decodeProgress(GetParam().text);
  EXPECT_FALSE(d.record);
  EXPECT_NE(d.problem.find(GetParam().problem), std::string::npos) << d.problem;
}

// GoogleTest accepts only letters, digits and underscores in these names, so "not an object"
// becomes not_an_object. Two names that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Texts, BrowserProgressBadText, ::testing::ValuesIn(kBadTexts), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// The higher sequence wins, and a tie goes to the database. A copy that can't be read is passed
// over and reported, while one that is absent is simply not there and isn't reported.
TEST(BrowserProgressStart, TheNewestReadableCopyWinsAndDamagedOnesAreNamed) {
  const std::string db5 = encodeProgress(record(5, {{"lvl", 1}}));
  const std::string journal6 = encodeProgress(record(6, {{"lvl", 2}}));
  const std::string journal5 = encodeProgress(record(5, {{"lvl", 1}}));
  struct Case {
    const char* name;
    StoredCopies copies;
    // Zero stands for a starting record without this key.
    int32_t lvl;
    // Also true when the journal is the only readable copy, not just when both can be read and its
    // sequence is higher.
    bool journalNewer;
    std::vector<std::string> damaged;
  };
  const Case cases[] = {
      {"nothing stored", {}, 0, false, {}},
      {"database only", {db5, std::nullopt}, 1, false, {}},
      {"journal ahead: the tab closed before the database committed", {db5, journal6}, 2, true, {}},
      {"journal equal to the database", {db5, journal5}, 1, false, {}},
      {"journal only", {std::nullopt, journal6}, 2, true, {}},
      {"database damaged, journal good", {std::string("{oops"), journal6}, 2, true, {"database"}},
      {"journal damaged, database good", {db5, std::string("[]")}, 1, false, {"journal"}},
      {"both damaged", {std::string(""), std::string("null")}, 0, false, {"database", "journal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StartingProgress s = chooseStartingProgress(c.copies);
    EXPECT_EQ(s.record.values.count("lvl") ? s.record.values.at("lvl") : 0, c.lvl);
    EXPECT_EQ(s.journalNewer, c.journalNewer);
    std::vector<std::string> where;
    for (const DamagedCopy& d : s.damaged) {
      where.push_back(d.where);
      EXPECT_FALSE(d.problem.empty());
    }
    // Order counts in this comparison: the database is reported before the journal.
    EXPECT_EQ(where, c.damaged);
  }
}

// A table whose every durable write is recorded, and that can be told to refuse the next one.
struct Recorded {
  // Filled only after the refusal check, so it holds just the writes that succeeded. The table's
  // callback captures this, so a Recorded must stay where it was built. The refuse flag stays in
  // force until a test clears it.
  std::vector<ProgressRecord> written;
  bool refuse = false;
  BrowserProgress table{record(0, {}), [this](const ProgressRecord& r) {
                          if (refuse) throw std::runtime_error("QuotaExceededError");
                          written.push_back(r);
                        }};
};

// Each record holds the whole table, not just the change: the second has both keys. deleteAll is a
// write like any other, taking sequence 3 with no values. The table starts at sequence 0, so the
// first write is 1.
TEST(BrowserProgressWrites, EachWriteIsDurableAtOnceWithARisingSequence) {
  Recorded s;
  s.table.setInt("money", 100);
  s.table.setInt("lvl", 1);
  s.table.deleteAll();
  ASSERT_EQ(s.written.size(), 3u);
  EXPECT_EQ(s.written[0].values.at("money"), 100);
  EXPECT_EQ(s.written[1].values.size(), 2u);
  EXPECT_TRUE(s.written[2].values.empty());
  for (size_t i = 0; i < s.written.size(); ++i) EXPECT_EQ(s.written[i].sequence, i + 1);
  EXPECT_FALSE(s.table.hasKey("money"));
  // A key that is gone reads as zero, so hasKey is what tells it from a stored zero.
  EXPECT_EQ(s.table.getInt("money"), 0);
}

TEST(BrowserProgressWrites, AGroupIsOneWriteAndAThrowingGroupKeepsNothing) {
  Recorded s;
  s.table.setInt("money", 50);
  // A house clear: four keys, one write; a nested group joins it.
  s.table.group([&] {
    s.table.setInt("lvl", 1);
    s.table.setInt("lasthouseid", 0);
    s.table.group([&] { s.table.setInt("house0", 1); });
    s.table.setInt("money", 150);
  });
  // One write for the first setInt and one for the whole outer group; the nested group adds none
  // of its own.
  ASSERT_EQ(s.written.size(), 2u);
  // The keys are money, lvl, lasthouseid and house0. Setting money again replaced 50 with 150 and
  // added no key.
  EXPECT_EQ(s.written[1].values.size(), 4u);

  // The exception must reach the caller after the table is put back to its state before the group,
  // undoing the deleteAll too. Nothing is persisted.
  EXPECT_THROW(s.table.group([&] {
    s.table.setInt("money", 999);
    s.table.deleteAll();
    throw std::runtime_error("the round broke off");
  }),
               std::runtime_error);
  EXPECT_EQ(s.written.size(), 2u);
  EXPECT_EQ(s.table.getInt("money"), 150);
  EXPECT_EQ(s.table.getInt("lvl"), 1);

  // An inner group that throws, caught inside the outer one, undoes only its own writes.
  s.table.group([&] {
    s.table.setInt("lvl", 2);
    try {
      s.table.group([&] {
        s.table.setInt("money", 0);
        throw std::runtime_error("inner");
      });
    } catch (const std::runtime_error&) {
    }
  });
  // The outer group still commits once. Its record keeps lvl 2, set before the inner group began,
  // and money at 150, as the inner group found it.
  ASSERT_EQ(s.written.size(), 3u);
  EXPECT_EQ(s.written[2].values.at("lvl"), 2);
  EXPECT_EQ(s.written[2].values.at("money"), 150);
}

// When persisting throws, the change is undone in memory and the exception is passed on, for a
// lone setInt and for a group alike. What the table reads back thus matches the last durable
// record.
TEST(BrowserProgressWrites, AWriteTheBrowserRefusesDidNotHappen) {
  Recorded s;
  s.table.setInt("money", 100);
  s.refuse = true;
  EXPECT_THROW(s.table.setInt("money", 200), std::runtime_error);
  EXPECT_THROW(s.table.group([&] { s.table.setInt("lvl", 4); }), std::runtime_error);
  EXPECT_EQ(s.table.getInt("money"), 100);
  EXPECT_FALSE(s.table.hasKey("lvl"));
  // The next accepted write follows on from the last durable one.
  s.refuse = false;
  s.table.setInt("lvl", 1);
  // The write of 100 took sequence 1. The two refused attempts used up no numbers, so this one is
  // 2, not 4.
  EXPECT_EQ(s.written.back().sequence, 2u);
  EXPECT_EQ(s.written.back().values.at("money"), 100);
}

}  // namespace
}  // namespace heist::test
