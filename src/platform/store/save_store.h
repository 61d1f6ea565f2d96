// SaveStore: the player's saved progress, a durable table of text keys and 32-bit integers in one SQLite file.
// The app opens one per run and owns it; behaviours read and write through it at the moment of a change. Reads
// come from memory (the values are read once at open, and the save's lock keeps every other process off the
// file); every write reaches the file before it returns, as before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace heist {

class BrowserProgress;  // the browser build's table
namespace store_files {
class SaveLock;
}

// The save file cannot be used at all (unwritable folder, read-only file, disk error, another process holding
// it). The message names the file and the reason.
class StoreError : public std::runtime_error {
  using runtime_error::runtime_error;
};

class SaveStore {
 public:
  // Opens or creates the save file and holds it for this process until the store closes: a second game on the
  // same save is refused with a StoreError naming the process that has it, before anything is read or written.
  // A corrupt, truncated or foreign file (not SQLite, or SQLite without exactly our schema / with a wrong
  // application_id or user_version) is set aside under a new name (with its -wal and -shm
  // files), ONE clear line says so and where (written to `report`), and the store starts fresh. Never crashes,
  // never silently empties progress. An unwritable location throws StoreError with a clear message (path and
  // reason). An empty (0-byte) file is a save that was never written and simply becomes the new store.
  static std::unique_ptr<SaveStore> open(const std::filesystem::path& file, std::ostream& report = std::cerr);

  ~SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;

  bool hasKey(std::string_view key) const;
  int32_t getInt(std::string_view key) const;        // absent reads 0
  void setInt(std::string_view key, int32_t value);  // durable when it returns
  void deleteAll();                                  // durable when it returns
  // Every key and its value, in byte order of the keys (a recording's digest and copy of the progress).
  std::vector<std::pair<std::string, int32_t>> entries() const;

  // Writes that belong together (a house clear writes "lvl", "lasthouseid", "house"+id, "money"): every setInt /
  // deleteAll made by `writes` lands in one transaction, all or none after a crash. Nested groups join the outer
  // one. If `writes` throws, nothing of the group is kept and the exception propagates.
  void group(const std::function<void()>& writes);

  // The save file, made absolute when opened.
  const std::filesystem::path& path() const;

  // A key that the scene in play keeps under a name of its own: until forgotten, every read and write of
  // `key` goes to `storedAs`. The level sequence keeps its level counter "lvl" apart from the island's this
  // way (see SaveKeyName, which sets it for as long as its scene lives).
  using KeyNames = std::map<std::string, std::string, std::less<>>;
  void setKeyName(const std::string& key, const std::string& storedAs) { keyNames_[key] = storedAs; }
  void forgetKeyName(std::string_view key);
  const KeyNames& keyNames() const { return keyNames_; }

 private:
  SaveStore(std::filesystem::path file, sqlite3* db, std::shared_ptr<store_files::SaveLock> lock);
  [[noreturn]] void fail(const std::string& what) const;
  void exec(const char* sql);

  std::filesystem::path file_;
  std::shared_ptr<store_files::SaveLock> lock_;  // let go after the database is closed
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  int groupDepth_ = 0;
  // This store's writes inside a group, in order, not yet committed: this store reads them, the others (which
  // share the committed values) do not, as SQLite's connections see it. Applied when the group commits.
  struct Pending {
    std::string key;  // empty: a deleteAll
    int64_t value = 0;
  };
  std::vector<Pending> pending_;
  const int64_t* lookUp(std::string_view key) const;  // the value this store reads, null when absent
  void commitPending();
  KeyNames keyNames_;
  std::string_view stored(std::string_view key) const;
#ifdef __EMSCRIPTEN__
  // The browser keeps the table in IndexedDB with a localStorage journal (browser_store.cpp).
  std::unique_ptr<BrowserProgress> browser_;
#endif
};

// Where the save file lives: the --save flag wins (the caller passes it), else $HEIST_SAVE, else
// $XDG_DATA_HOME/island-heist/progress.db, else ~/.local/share/island-heist/progress.db. Creates the folder;
// throws StoreError when it cannot, or when no folder can be found at all.
std::filesystem::path defaultSavePath();

}  // namespace heist
