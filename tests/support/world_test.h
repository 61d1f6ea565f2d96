// The headless world as a GoogleTest fixture, with the message of a scene that fails to load.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/headless_world.h"

namespace heist::test {

// The headless world as a test fixture.
class WorldTest : public ::testing::Test, public HeadlessWorld {
 protected:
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
};

}  // namespace heist::test
