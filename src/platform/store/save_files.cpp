#include "platform/store/save_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <system_error>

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
    throw StoreError("the save file " + quoted(file) + " cannot be read and cannot be moved aside to " +
                     quoted(aside) + ": " + ec.message());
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

}  // namespace heist::store_files
