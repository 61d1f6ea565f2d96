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
#include "support/world_test.h"

namespace heist::test {

inline std::vector<std::string>& hookLog() {
  static std::vector<std::string> log;
  return log;
}

class SceneFixture : public WorldTest {
 protected:
  SceneFixture() { hookLog().clear(); }
  Scene& empty() {
    auto s = std::make_unique<Scene>(services, "test");
    s->beginLoading();
    return adopt(std::move(s));
  }
};

}  // namespace heist::test
