// Real headless physics scenes for the props: built from a scene document in the headless world and
// stepped as the loop steps them (physics-step hooks, the world's step, its events, the end of the frame).
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "flow/Main.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/particle_system.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "props/BrickKostil.h"
#include "props/carkostil.h"
#include "props/destroyssphere.h"
#include "support/headless_world.h"

namespace heist::test {

using Json = nlohmann::json;

class PropsScene {
 public:
  // `templates` for copies the scene makes; a save file in a fresh folder for a scene with a game controller.
  explicit PropsScene(Json objects, Json templates = Json::array(), bool saves = false) {
    if (saves) {
      std::string pattern = (std::filesystem::temp_directory_path() / "heist-props-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
      dir_ = pattern;
      store_ = SaveStore::open(dir_ / "progress.db", report_);
      world_.services.store = store_.get();
    }
    world_.loadDocument({{"objects", std::move(objects)}, {"templates", std::move(templates)}}, "props_test.json");
  }
  ~PropsScene() {
    world_.endScene();
    store_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Scene& scene() { return world_.scene(); }
  GameObject& find(const std::string& name) { return world_.object(name); }
  RigidBody& body(const std::string& name) { return *find(name).get<RigidBody>(); }
  void step(int count = 1) {
    GameTime& t = world_.time;
    for (int i = 0; i < count; ++i) {
      world_.loop.physicsStep(scene());
      t.time += t.fixedDeltaTime;
      // One frame a step: the interface and the particle effects advance by it.
      t.deltaTime = t.fixedDeltaTime;
      scene().runPhase(FramePhase::Interface, t.fixedDeltaTime);
      scene().runPhase(FramePhase::Removal, t.fixedDeltaTime);
      scene().flushDestroyed();
    }
  }

 private:
  HeadlessWorld world_;
  std::filesystem::path dir_;
  std::ostringstream report_;
  std::unique_ptr<SaveStore> store_;
};

// A brick: 0.4 x 0.2 x 0.2, 1 kg, on the loose layer.
inline Json brick(const std::string& name, Vec3 at, Json extra = Json::array()) {
  Json components = {{{"type", "RigidBody"}, {"mass", 1.0}},
                     {{"type", "BoxCollider"}, {"size", {0.4, 0.2, 0.2}}},
                     {{"type", "MeshRenderer"}, {"mesh", "box"}},
                     {{"type", "BrickKostil"}}};
  for (auto& c : extra) components.push_back(c);
  return {{"name", name}, {"layer", 10}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

// A static box whose top is at `top`.
inline Json slab(const std::string& name, float top, Vec3 centre = Vec3(0.0f), Vec3 size = Vec3(20, 1, 20)) {
  return {{"name", name},
          {"tag", "Ground"},
          {"position", {centre.x, top - size.y / 2, centre.z}},
          {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
}

}  // namespace heist::test
