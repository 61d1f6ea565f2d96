// A per-scene system that a platform module adds to every scene (the physics world, the user interface
// layout): made when the scene is made, configured from the scene file's section of its name, and
// stepped by the loop at fixed points of the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace heist {

class Scene;
class LoadContext;

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // The scene file's top-level section named by the system's factory, when present.
  virtual void configure(const nlohmann::json& section, LoadContext& ctx) {}
  // Physics: one fixed step of `seconds`, then its events delivered in their fixed order.
  virtual void physicsStep(float seconds) {}
  virtual void deliverEvents() {}
  // After the frame's hooks and routines, before destroyed objects are removed.
  virtual void frameEnd() {}
};

struct SceneSystemFactory {
  std::string section;  // the scene file's key for this system's settings, "" for none
  int order = 0;        // systems step in this order
  std::function<std::unique_ptr<SceneSystem>(Scene&)> make;
};

// Platform modules add their factory at static-initialisation time (see HEIST_SCENE_SYSTEM).
std::vector<SceneSystemFactory>& sceneSystemFactories();

struct SceneSystemRegistrar {
  explicit SceneSystemRegistrar(SceneSystemFactory f) { sceneSystemFactories().push_back(std::move(f)); }
};

}  // namespace heist
