/*
 * Picks the save file's path, the environment's choice before the user's data folder, and makes
 * sure its folder exists before returning it.
 */
#include <cstdlib>

#include "platform/scene/data_folder.h"
#include "platform/store/save_files.h"
#include "platform/store/save_store.h"

namespace fs = std::filesystem;

namespace heist {

namespace {

// A variable set to an empty string counts as unset.
const char* nonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

fs::path defaultSavePath() {
  fs::path file;
  if (const char* save = nonEmptyEnv("HEIST_SAVE")) {
    file = save;
  } else if (std::optional<fs::path> folder = userDataFolder()) {
    file = *folder / "progress.db";
  } else {
    throw StoreError(noDataFolderMessage("the save file", "HEIST_SAVE, or give --save FILE"));
  }
  // A bare file name has an empty parent, which ensureFolder accepts without creating anything.
  store_files::ensureFolder(file.parent_path(), file);
  return file;
}

}  // namespace heist
