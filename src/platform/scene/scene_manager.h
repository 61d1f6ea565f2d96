// Loads scenes by build index or by name from the game's scene list, and performs a reload asked for
// during a frame at the end of that frame. Owns the live scene; one per process.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace heist {

class SceneManager {
 public:
  // `list` is the scene list file: {"scenes": ["scenes/island.json", ...]}, paths relative to it.
  SceneManager(Services& services, std::vector<std::filesystem::path> buildList);
  static std::vector<std::filesystem::path> readSceneList(const std::filesystem::path& listFile);

  // Loads and starts at once (at program start, or in tests). Throws LoadError for a bad file; the
  // scene that was live stays live then.
  Scene& load(int buildIndex);
  Scene& load(const std::string& name);
  Scene& loadFile(const std::filesystem::path& file);
  // Starts a scene built elsewhere (tests build scenes in code or from a document).
  Scene& adopt(std::unique_ptr<Scene> scene) { return replace(std::move(scene), -1); }

  // The scene list, given after construction (a test that writes its scene files first).
  void setBuildList(std::vector<std::filesystem::path> list) { list_ = std::move(list); }
  // Ends the live scene (its behaviours, routines and bodies), leaving none: before the services it uses go.
  void unload() {
    current_.reset();
    currentIndex_ = -1;
    pending_.reset();
  }

  // Asked for by behaviours; performed at the end of the frame.
  void requestLoad(int buildIndex);
  void requestLoad(const std::string& name);
  bool performPending();

  Scene* current() const { return current_.get(); }
  int currentIndex() const { return currentIndex_; }
  const std::vector<std::filesystem::path>& buildList() const { return list_; }
  int indexOf(const std::string& name) const;
  int loads() const { return loads_; }

 private:
  Scene& replace(std::unique_ptr<Scene> next, int index);
  Services& services_;
  std::vector<std::filesystem::path> list_;
  std::unique_ptr<Scene> current_;
  int currentIndex_ = -1;
  std::optional<int> pending_;
  int loads_ = 0;
};

}  // namespace heist
