// File-system steps around the save file: making its folder, setting a bad file aside, syncing a folder.
// Internal to the store; SaveStore and defaultSavePath own the paths they pass in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/scene/recycled_memory.h"

namespace heist::store_files {

// `"/a/b/progress.db"`: a path quoted for messages.
std::string quoted(const std::filesystem::path& p);

// Creates `folder` (and its parents) unless it exists. Throws StoreError naming `file` and the reason.
void ensureFolder(const std::filesystem::path& folder, const std::filesystem::path& file);

// Moves `file` and its -wal, -shm and -journal companions to `<file>.corrupt-YYYYMMDD-HHMMSS` (with "-2", "-3"...
// when that name is taken), never overwriting anything. Returns the new name of the file itself. Throws StoreError
// when a move fails: the game must not start fresh over a file it could not keep.
std::filesystem::path setAside(const std::filesystem::path& file);

// Makes a file created, renamed or removed in `folder` survive a power cut. Best effort.
void syncFolder(const std::filesystem::path& folder);

// One game per save: the lock on `<save>.lock` that a game holds for as long as it has the save open. Every store
// of one process on the same file shares the process's lock; another process is refused. The lock file holds the
// holder's process id, for the message, and is removed when the last store of the process closes.
class SaveLock {
 public:
  // The save's values as this process last read or wrote them. Every store of the process on the file shares
  // them and the lock keeps every other process off the file, so a read need not go to the file; a write goes
  // to the file first and lands here once the file has it.
  struct Values {
    bool loaded = false;
    // On recycled blocks: a key saved for the first time in the middle of a round (a gate bought) takes a
    // block freed earlier rather than new memory.
    std::map<std::string, int64_t, std::less<>, recycled::Allocator<std::pair<const std::string, int64_t>>> byKey;
  };
  Values& values() { return values_; }

  // Takes (or shares) the lock. Throws StoreError naming the other process when one holds it, or the real reason
  // when the lock file cannot be made (a read-only folder, a file system that takes no new files).
  static std::shared_ptr<SaveLock> acquire(const std::filesystem::path& file);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  SaveLock(std::filesystem::path lockFile, int fd) : lockFile_(std::move(lockFile)), fd_(fd) {}
  std::filesystem::path lockFile_;
  int fd_;
  Values values_;
};

}  // namespace heist::store_files
