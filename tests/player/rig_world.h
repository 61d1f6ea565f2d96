// A headless world around one scene file: the services, the scene manager, the loop and the input that a
// player's finger would feed. Scenario tests drive the robber through it, frame by frame at 60 Hz.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "player/RagdollController.h"

namespace heist::testing {

inline std::filesystem::path contentPath(const std::string& relative) {
  return std::filesystem::path(HEIST_SOURCE_DIR) / "content" / relative;
}

struct RigWorld {
  GameTime time;
  Input input;
  Random random{7};
  Audio audio{Audio::Options{false}};
  Services services;
  std::unique_ptr<SceneManager> scenes;
  std::unique_ptr<GameLoop> loop;
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit RigWorld(const std::string& sceneFile) : RigWorld(sceneFile, nullptr) {}
  // The scene file as `edit` changes it first (a heading to face, an object to add).
  RigWorld(const std::string& sceneFile, const std::function<void(nlohmann::json&)>& edit) {
    services.time = &time;
    services.input = &input;
    services.random = &random;
    services.audio = &audio;
    services.headless = true;
    scenes = std::make_unique<SceneManager>(services, std::vector<std::filesystem::path>{});
    loop = std::make_unique<GameLoop>(services, *scenes);
    if (!edit) {
      scenes->loadFile(contentPath(sceneFile));
      return;
    }
    nlohmann::json doc = readJsonFile(contentPath(sceneFile));
    edit(doc);
    scenes->adopt(loadScene(doc, contentPath(sceneFile), services));
  }
  // The scene's object of this id, to change before loading.
  static nlohmann::json& objectWithId(nlohmann::json& doc, const std::string& id) {
    for (auto& o : doc["objects"])
      if (o.value("id", "") == id) return o;
    throw std::runtime_error("no object " + id);
  }

  Scene& scene() const { return *scenes->current(); }
  RagdollController& player() const { return *scene().findFirst<RagdollController>(); }
  GameObject& hips() const { return *player().Root; }

  void frame() { loop->frame(kFrame); }
  // Runs frames for `seconds` of game time, calling `each` after every frame.
  template <class F>
  void run(double seconds, F&& each) {
    int n = int(std::lround(seconds / kFrame));
    for (int i = 0; i < n; ++i) {
      frame();
      each();
    }
  }
  void run(double seconds) {
    run(seconds, [] {});
  }

  // The finger on the joystick with the knob at `offset` (UI units), or lifted.
  void drag(Vec2 offset) {
    input.setPointer(true);
    input.setKnob(offset);
  }
  void lift() { input.setPointer(false); }

  // Tilt of a part from upright, degrees.
  static float tilt(const GameObject& part) {
    float c = glm::clamp(glm::dot(part.up(), Vec3(0, 1, 0)), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
  }
  float hipsTilt() const { return tilt(hips()); }
  float torsoTilt() const { return tilt(*player().Body); }
  // How fast the rig's parts turn, radians/s: the mean over the parts, and the fastest one.
  float meanSpin() const {
    float sum = 0;
    int n = 0;
    for (int i = 0; i < kPartCount; ++i)
      if (RigidBody* b = player().bodyOf(i)) {
        sum += glm::length(b->angularVelocity());
        ++n;
      }
    return n ? sum / float(n) : 0.0f;
  }
  float fastestSpin() const {
    float w = 0;
    for (int i = 0; i < kPartCount; ++i)
      if (RigidBody* b = player().bodyOf(i)) w = std::max(w, glm::length(b->angularVelocity()));
    return w;
  }
  // The fastest part of the rig, units/s.
  float fastestPart() const {
    float v = 0;
    for (int i = 0; i < kPartCount; ++i)
      if (RigidBody* b = player().bodyOf(i)) v = std::max(v, glm::length(b->velocity()));
    return v;
  }
};

}  // namespace heist::testing
