#include <cstdlib>

#include "platform/store/save_files.h"
#include "platform/store/save_store.h"

namespace fs = std::filesystem;

namespace heist {

namespace {

const char* nonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

fs::path defaultSavePath() {
  fs::path file;
  if (const char* save = nonEmptyEnv("HEIST_SAVE")) {
    file = save;
  } else if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored, as other programs do.
    file = fs::path(xdg) / "island-heist" / "progress.db";
  } else if (const char* home = nonEmptyEnv("HOME")) {
    file = fs::path(home) / ".local" / "share" / "island-heist" / "progress.db";
  } else {
    throw StoreError(
        "cannot find a place for the save file: none of HEIST_SAVE, XDG_DATA_HOME and HOME is set (use --save)");
  }
  store_files::ensureFolder(file.parent_path(), file);
  return file;
}

}  // namespace heist
