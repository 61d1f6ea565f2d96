// A scene built in code for the view behaviours: the services, an empty scene, and helpers that run a
// behaviour's hooks a given number of physics steps.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"

namespace heist::test {

class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture() {
    services.time = &time;
    services.input = &input;
    services.random = &random;
    auto s = std::make_unique<Scene>(services, "view");
    s->beginLoading();  // hooks are called by the tests themselves, step by step
    scene = &scenes.adopt(std::move(s));
  }
  template <class B>
  static void steps(B& b, int n) {
    for (int i = 0; i < n; ++i) b.onPhysicsStep();
  }

  GameTime time;
  Input input;
  Random random{3};
  Services services;
  SceneManager scenes{services, {}};
  Scene* scene = nullptr;
};

}  // namespace heist::test
