// A scene built in code for the view behaviours: the headless world with an empty scene, and a helper that
// runs a behaviour's hook a given number of physics steps.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "support/world_test.h"

namespace heist::test {

class ViewFixture : public WorldTest {
 protected:
  ViewFixture() {
    random.seed(3);
    scene = &empty("view");
  }
  template <class B>
  static void steps(B& b, int n) {
    for (int i = 0; i < n; ++i) b.onPhysicsStep();
  }

  Scene* scene = nullptr;
};

}  // namespace heist::test
