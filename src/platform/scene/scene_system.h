// A per-scene system that a platform module adds to every scene (the physics world, the user interface
// layout): made when the scene is made, configured from the scene file's section of its name, and run by
// the loop in the phases of the frame it registered for (platform/time/frame_phase.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/time/frame_phase.h"

namespace heist {

class Scene;
class LoadContext;

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // The scene file's top-level section named by the system's factory, when present.
  virtual void configure(const nlohmann::json& section, LoadContext& ctx) {}
  // The system's work in `phase`, one of those its factory names. `seconds`: the fixed step in the
  // physics phases, the frame's time in the others.
  virtual void run(FramePhase phase, float seconds) {}
};

struct SceneSystemFactory {
  std::string name;                // what it is; systems sharing a phase run in the order of their names
  std::string section;             // the scene file's key for this system's settings, "" for none
  std::vector<FramePhase> phases;  // where in the frame the loop runs it (none: a table the scene reads)
  std::function<std::unique_ptr<SceneSystem>(Scene&)> make;
};

// Platform modules add their factory at static-initialisation time (a static SceneSystemRegistrar).
std::vector<SceneSystemFactory>& sceneSystemFactories();
// The factories in the order scenes make and configure their systems: by name.
std::vector<const SceneSystemFactory*> sceneSystemFactoriesInOrder();

struct SceneSystemRegistrar {
  explicit SceneSystemRegistrar(SceneSystemFactory f) { sceneSystemFactories().push_back(std::move(f)); }
};

}  // namespace heist
