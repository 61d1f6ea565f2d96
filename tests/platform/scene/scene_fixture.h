// A headless world for core tests: services, a scene manager and the loop, with scenes built from
// JSON text or in code, and a log that test behaviours write their hooks into.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"

namespace heist::testing {

inline std::vector<std::string>& hookLog() {
  static std::vector<std::string> log;
  return log;
}

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() {
    services.time = &time;
    services.input = &input;
    services.random = &random;
    hookLog().clear();
  }
  Scene& adopt(std::unique_ptr<Scene> s) { return scenes.adopt(std::move(s)); }
  Scene& load(const std::string& json) {
    return adopt(loadScene(nlohmann::json::parse(json), "test.json", services));
  }
  Scene& empty() {
    auto s = std::make_unique<Scene>(services, "test");
    s->beginLoading();
    return adopt(std::move(s));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) loop.frame(1.0f / 60.0f);
  }
  Scene& scene() { return *scenes.current(); }

  GameTime time;
  Input input;
  Random random{7};
  Services services;
  SceneManager scenes{services, {}};
  GameLoop loop{services, scenes};
};

}  // namespace heist::testing
