// A headless world for the interface and animation components: services, the loop, and scenes read from JSON text.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"

namespace heist::testing {

class UIFixture : public ::testing::Test {
 protected:
  UIFixture() {
    services.time = &time;
    services.input = &input;
  }
  Scene& load(const std::string& json) {
    return scenes.adopt(loadScene(nlohmann::json::parse(json), "test.json", services));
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
  Services services;
  SceneManager scenes{services, {}};
  GameLoop loop{services, scenes};
};

}  // namespace heist::testing
