// A headless world for tests of platform components and behaviours: the process's services, a scene
// manager and the loop, with scenes read from JSON text and frames of 1/60 s.
#pragma once

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"

namespace heist::testing {

class HeadlessWorld : public ::testing::Test {
 protected:
  HeadlessWorld() {
    services.time = &time;
    services.input = &input;
    services.random = &random;
  }
  Scene& adopt(std::unique_ptr<Scene> s) { return scenes.adopt(std::move(s)); }
  Scene& load(const std::string& json) {
    return adopt(loadScene(nlohmann::json::parse(json), "test.json", services));
  }
  // The message of the load error the text gives (fails the test when it loads).
  std::string loadError(const std::string& json) {
    try {
      load(json);
    } catch (const LoadError& e) {
      return e.what();
    }
    ADD_FAILURE() << "loaded without an error: " << json;
    return "";
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) loop.frame(1.0f / 60.0f);
  }
  Scene& scene() { return *scenes.current(); }
  GameObject& object(const char* path) {
    GameObject* o = scene().findPath(path);
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    return *o;
  }

  GameTime time;
  Input input;
  Random random{7};
  Services services;
  SceneManager scenes{services, {}};
  GameLoop loop{services, scenes};
};

}  // namespace heist::testing
