#include "platform/store/save_files.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/store/save_store.h"

namespace fs = std::filesystem;

namespace heist::store_files {

namespace {

// The companions SQLite keeps next to a database. A leftover -wal or -journal would be replayed into a fresh file
// of the same name, so they always move together with the file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

bool taken(const fs::path& p) {
  std::error_code ec;
  if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) return true;
  for (const char* c : kCompanions)
    if (fs::symlink_status(withSuffix(p, c), ec).type() != fs::file_type::not_found) return true;
  return false;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

}  // namespace

std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

void ensureFolder(const fs::path& folder, const fs::path& file) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    throw StoreError("cannot create the folder " + quoted(folder) + " for the save file " + quoted(file) + ": " +
                     ec.message());
  if (!fs::is_directory(folder, ec))
    throw StoreError("cannot use " + quoted(folder) + " as the folder of the save file " + quoted(file) +
                     ": it is not a folder");
}

fs::path setAside(const fs::path& file) {
  const std::string base = file.string() + ".corrupt-" + timestamp();
  fs::path aside = base;
  for (int n = 2; taken(aside); ++n) aside = base + "-" + std::to_string(n);

  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec)
    throw StoreError("the save file " + quoted(file) + " cannot be read and cannot be moved aside to " + quoted(aside) +
                     ": " + ec.message());
  for (const char* c : kCompanions) {
    const fs::path from = withSuffix(file, c);
    if (fs::symlink_status(from, ec).type() == fs::file_type::not_found) continue;
    fs::rename(from, withSuffix(aside, c), ec);
    if (ec)
      throw StoreError("the save file " + quoted(file) + " was moved aside to " + quoted(aside) +
                       " but its companion " + quoted(from) + " cannot be moved: " + ec.message());
  }
  syncFolder(file.parent_path());
  return aside;
}

void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

namespace {

// The locks this process holds, by lock file: a second store on the same save shares the first one's.
std::mutex gLocksMutex;
std::map<std::string, std::weak_ptr<SaveLock>>& heldLocks() {
  static std::map<std::string, std::weak_ptr<SaveLock>> locks;
  return locks;
}

// The holder writes its process id right after it takes the lock; a reader that comes in between waits a moment.
std::string holderOf(int fd) {
  for (int tries = 0; tries < 20; ++tries) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) {
      std::string text(buf, static_cast<size_t>(n));
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

bool sameFile(int fd, const fs::path& path) {
  struct stat a {
  }, b{};
  if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::shared_ptr<SaveLock> SaveLock::acquire(const fs::path& file) {
  fs::path lockFile = file;
  lockFile += ".lock";
  std::lock_guard<std::mutex> guard(gLocksMutex);
  auto& locks = heldLocks();
  if (auto it = locks.find(lockFile.string()); it != locks.end())
    if (std::shared_ptr<SaveLock> held = it->second.lock()) return held;

  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) {
      const int err = errno;
      fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
      throw StoreError("cannot use the save file " + quoted(file) + ": cannot create files in its folder " +
                       quoted(folder) + " (" + std::strerror(err) + ")");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EWOULDBLOCK) {
        const std::string pid = holderOf(fd);
        ::close(fd);
        throw StoreError("the save file " + quoted(file) + " is in use by another game (" +
                         (pid.empty() ? std::string("a process that has not said its id") : "process " + pid) +
                         "): close that game first, or play this one with another --save");
      }
      ::close(fd);
      throw StoreError("cannot lock the save file " + quoted(file) + " through " + quoted(lockFile) + ": " +
                       std::strerror(err));
    }
    // The last holder removes the lock file as it lets go; a lock taken on a file removed meanwhile holds
    // nothing, so take it again on the file that is there now.
    if (!sameFile(fd, lockFile)) {
      ::close(fd);
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      const int err = errno;
      ::close(fd);
      throw StoreError("cannot use the save file " + quoted(file) + ": cannot write its lock file " + quoted(lockFile) +
                       " (" + std::strerror(err) + ")");
    }
    std::shared_ptr<SaveLock> lock(new SaveLock(lockFile, fd));
    locks[lockFile.string()] = lock;
    return lock;
  }
  throw StoreError("cannot lock the save file " + quoted(file) + ": its lock file " + quoted(lockFile) +
                   " keeps being replaced");
}

SaveLock::~SaveLock() {
  std::lock_guard<std::mutex> guard(gLocksMutex);
  // Removed while still held, so no other game can be holding the name; then let go.
  if (sameFile(fd_, lockFile_)) ::unlink(lockFile_.c_str());
  ::close(fd_);
  auto& locks = heldLocks();
  if (auto it = locks.find(lockFile_.string()); it != locks.end() && it->second.expired()) locks.erase(it);
}

}  // namespace heist::store_files
