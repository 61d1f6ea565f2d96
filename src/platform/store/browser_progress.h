// The saved progress as the browser keeps it: the whole table (a few dozen keys) as one JSON record, written
// whole at every change, numbered so that the newest copy wins. The page keeps two copies: the record in
// IndexedDB, and a journal copy in localStorage written synchronously before a write returns (IndexedDB only
// commits later, and a tab closed in between would lose the write). Owned by the browser's SaveStore; plain
// C++ so the desktop tests check it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace heist {

struct ProgressRecord {
  uint64_t sequence = 0;  // 0: never written; every write adds one
  std::map<std::string, int32_t, std::less<>> values;
};

// {"format": "island-heist-progress", "version": 1, "sequence": N, "values": {"key": value, ...}}
std::string encodeProgress(const ProgressRecord& record);

// A record read back, or why it is not readable Island Heist progress.
struct DecodedProgress {
  std::optional<ProgressRecord> record;
  std::string problem;  // set when record is empty
};
DecodedProgress decodeProgress(std::string_view text);

// What the page found when it started: each copy's text, absent when there was none.
struct StoredCopies {
  std::optional<std::string> database;  // IndexedDB
  std::optional<std::string> journal;   // localStorage
};

// A copy that cannot be read: it is kept aside under its own name and reported, never used.
struct DamagedCopy {
  std::string where;  // "database" or "journal"
  std::string text;
  std::string problem;
};

// The progress the game starts from: the newest readable copy, or an empty record; the damaged copies.
struct StartingProgress {
  ProgressRecord record;
  std::vector<DamagedCopy> damaged;
  bool journalNewer = false;  // the last write had not reached the database: write it there again
};
StartingProgress chooseStartingProgress(const StoredCopies& copies);

// The table with SaveStore's rules: writes outside a group are written at once; a group's writes are written
// once, together, when the outermost group ends; a group that throws keeps none of its writes (an inner
// group that throws undoes only its own). `persist` gets every record to make durable, newest last, and
// throws when it cannot (the write then did not happen).
class BrowserProgress {
 public:
  using Persist = std::function<void(const ProgressRecord&)>;
  BrowserProgress(ProgressRecord start, Persist persist) : record_(std::move(start)), persist_(std::move(persist)) {}

  bool hasKey(std::string_view key) const { return record_.values.find(key) != record_.values.end(); }
  int32_t getInt(std::string_view key) const;
  void setInt(std::string_view key, int32_t value);
  void deleteAll();
  void group(const std::function<void()>& writes);

  const ProgressRecord& record() const { return record_; }

 private:
  void changed(const ProgressRecord& before);

  ProgressRecord record_;
  Persist persist_;
  int depth_ = 0;
};

}  // namespace heist
