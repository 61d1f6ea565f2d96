/*
 * Picks the user's data folder from two environment variables, tried in order, and words the
 * message for when neither gives one; the folder itself is neither created nor looked for on disk.
 */
#include "platform/scene/data_folder.h"

#include <cstdlib>

namespace heist {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset, so the caller moves on to its next choice.
  if (v == nullptr || *v == '\0') return std::nullopt;
  fs::path p(v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

std::optional<fs::path> userDataFolder() {
  if (auto xdg = absoluteEnv("XDG_DATA_HOME")) return *xdg / "island-heist";
  if (auto home = absoluteEnv("HOME")) return *home / ".local" / "share" / "island-heist";
  return std::nullopt;
}

std::string noDataFolderMessage(const std::string& what, const std::string& instead) {
  return "no place for " + what + ": neither XDG_DATA_HOME nor HOME names a folder of yours (set one of them, or " +
         instead + ")";
}

}  // namespace heist
