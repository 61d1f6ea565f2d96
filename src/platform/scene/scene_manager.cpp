#include "platform/scene/scene_manager.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <nlohmann/json.hpp>

#include "platform/scene/recycled_memory.h"
#include "platform/scene/scene_file.h"

namespace heist {

namespace fs = std::filesystem;

SceneManager::SceneManager(Services& services, std::vector<fs::path> buildList)
    : services_(services), list_(std::move(buildList)) {
  services_.scenes = this;
}

std::vector<fs::path> SceneManager::readSceneList(const fs::path& listFile) {
  nlohmann::json doc = readJsonFile(listFile);
  LoadContext ctx(listFile.string());
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    ctx.fail("a scene list holds {\"scenes\": [\"path/to/scene.json\", ...]}");
  std::vector<fs::path> out;
  auto g = ctx.enter("scenes");
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    auto g2 = ctx.enter(i);
    const auto& v = doc["scenes"][i];
    if (!v.is_string() || v.get<std::string>().empty()) ctx.fail("expected a scene file's path");
    // The list names scenes of the content folder it sits in, by relative paths that stay inside it.
    const std::string written = v.get<std::string>();
    const fs::path folder = listFile.parent_path().empty() ? fs::path(".") : listFile.parent_path();
    if (fs::path(written).is_absolute())
      ctx.fail("the scene path \"" + written +
               "\" is absolute: name a scene by its path from this list, inside "
               "the content folder " +
               folder.string());
    fs::path p = listFile.parent_path() / written;
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(p), ec);
    if (ec) ctx.fail("the scene path \"" + written + "\" cannot be followed (" + ec.message() + ")");
    if (!isInsideFolder(resolved, folder))
      ctx.fail("the scene path \"" + written + "\" leads outside the content folder " + folder.string());
    const fs::file_type type = fs::status(resolved, ec).type();
    if (type == fs::file_type::not_found) ctx.fail("the scene file " + p.string() + " does not exist");
    if (type != fs::file_type::regular)
      ctx.fail("the scene file " + p.string() + " is not a regular file (folders, devices and pipes are never read)");
    out.push_back(p);
  }
  return out;
}

namespace {
// What a round's first-time blocks take at most (a 240 s island run used well under this).
constexpr std::size_t kRoundRoom = 256 * 1024;
}  // namespace

int SceneManager::indexOf(const std::string& name) const {
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].stem() == name) return static_cast<int>(i);
  return -1;
}

Scene& SceneManager::replace(std::unique_ptr<Scene> next, int index) {
  // The old scene goes first: its behaviours, routines and bodies end before the new ones start.
  current_.reset();
  current_ = std::move(next);
  currentIndex_ = index;
  ++loads_;
  current_->start();
  // A reload had both scenes in memory for a moment (the next is read before the last goes); hand the pages the
  // last one held back to the system, so that resident memory does not ratchet up with every reload of a long
  // session (the allocator keeps freed pages otherwise).
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  // Room for the round's first objects of each size (a first grab, a first effect), made with the load.
  recycled::keepRoom(kRoundRoom);
  return *current_;
}

Scene& SceneManager::load(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list_.size()))
    throw LoadError("no scene with build index " + std::to_string(buildIndex) + " (the list has " +
                    std::to_string(list_.size()) + ")");
  return replace(loadSceneFile(list_[buildIndex], services_), buildIndex);
}

Scene& SceneManager::load(const std::string& name) {
  int index = indexOf(name);
  if (index < 0) throw LoadError("no scene named \"" + name + "\" in the scene list");
  return load(index);
}

Scene& SceneManager::loadFile(const fs::path& file) {
  int index = -1;
  for (size_t i = 0; i < list_.size(); ++i)
    if (fs::weakly_canonical(list_[i]) == fs::weakly_canonical(file)) index = static_cast<int>(i);
  if (index < 0) {
    list_.push_back(file);
    index = static_cast<int>(list_.size()) - 1;
  }
  return replace(loadSceneFile(file, services_), index);
}

void SceneManager::requestLoad(int buildIndex) { pending_ = buildIndex; }

void SceneManager::requestLoad(const std::string& name) {
  int index = indexOf(name);
  if (index < 0) throw std::logic_error("no scene named \"" + name + "\" in the scene list");
  pending_ = index;
}

bool SceneManager::performPending() {
  if (!pending_) return false;
  int index = *pending_;
  pending_.reset();
  load(index);
  return true;
}

}  // namespace heist
