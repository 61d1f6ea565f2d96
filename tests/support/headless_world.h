// The headless world every test and benchmark stands on: the process's services as a headless run has
// them (game time, scripted input, seeded random numbers, silent audio), a scene manager and the loop,
// with scenes read from JSON text or files, and frames of 1/60 s. A test or fixture adds what it needs on
// top (a store, a wall clock, an ad SDK) by pointing `services` at it. Owns everything in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"

namespace heist::test {

struct HeadlessWorld {
  explicit HeadlessWorld(uint64_t seed = 7) : random(seed) {
    services.time = &time;
    services.input = &input;
    services.random = &random;
    services.audio = &audio;
    services.scenes = &scenes;
  }
  HeadlessWorld(const HeadlessWorld&) = delete;
  HeadlessWorld& operator=(const HeadlessWorld&) = delete;

  // Scenes, started at once: from JSON text or a document (named `file` in messages), from a file, or
  // built in code.
  Scene& load(const std::string& json, const std::string& file = "test.json") {
    return adopt(loadScene(nlohmann::json::parse(json), file, services));
  }
  Scene& loadDocument(const nlohmann::json& doc, const std::string& file = "test.json") {
    return adopt(loadScene(doc, file, services));
  }
  Scene& loadFile(const std::filesystem::path& file) { return scenes.loadFile(file); }
  // The shipped content's file of that name under content/scenes.
  Scene& loadContent(const std::string& name) {
    return loadFile(std::filesystem::path(HEIST_SOURCE_DIR) / "content" / "scenes" / name);
  }
  Scene& adopt(std::unique_ptr<Scene> s) { return scenes.adopt(std::move(s)); }
  // An empty scene still loading: build it in code, then start() it (or call its hooks by hand).
  Scene& empty(const std::string& name = "test") {
    auto s = std::make_unique<Scene>(services, name);
    s->beginLoading();
    return adopt(std::move(s));
  }

  // Whole frames through the loop, as the game runs them.
  void frames(int n, float seconds = kFrame) {
    for (int i = 0; i < n; ++i) loop.frame(seconds);
  }
  void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
  // Fixed physics steps as a frame runs them, each followed by the end of a frame (what was destroyed is
  // removed) and with game time moved on by the step, without the rest of a frame.
  void physicsSteps(int n) {
    for (int i = 0; i < n; ++i) {
      Scene& s = scene();
      loop.physicsStep(s);
      time.time += time.fixedDeltaTime;
      s.runPhase(FramePhase::Removal, time.fixedDeltaTime);
      s.flushDestroyed();
    }
  }

  // Ends the live scene: a test whose behaviours hold on to services the test owns (a store, an ad SDK)
  // calls this before those go.
  void endScene() { scenes.unload(); }

  Scene& scene() {
    if (scenes.current() == nullptr) throw std::runtime_error("no scene loaded");
    return *scenes.current();
  }
  GameObject& object(const std::string& path) {
    GameObject* o = scene().findPath(path);
    if (o == nullptr) o = scene().find(path);
    if (o == nullptr) throw std::runtime_error("no object " + path);
    return *o;
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  GameTime time;
  Input input;
  Random random;
  Audio audio{Audio::Options{.openDevice = false}};
  Services services;
  SceneManager scenes{services, {}};
  GameLoop loop{services, scenes};
};

}  // namespace heist::test
