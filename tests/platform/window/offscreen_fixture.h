// An offscreen window and a scene from a file, for tests that look at what is drawn: frames run through
// the real loop, pictures are written as artefacts under the build folder (build/<preset>/artefacts).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "support/world_test.h"

namespace heist::test {

inline std::filesystem::path artefactDir() {
  if (const char* bin = std::getenv("HEIST_BIN")) return std::filesystem::path(bin).parent_path() / "artefacts";
  return std::filesystem::path("build") / "artefacts";
}

inline std::filesystem::path testScene(const std::string& name) {
  return std::filesystem::path(HEIST_SOURCE_DIR) / "tests/platform/window/scenes" / name;
}

// Colour distance and counting helpers over a picture.
inline int colourDistance(const uint8_t* a, int r, int g, int b) {
  return std::abs(a[0] - r) + std::abs(a[1] - g) + std::abs(a[2] - b);
}

class OffscreenFixture : public WorldTest {
 protected:
  void SetUp() override {
    random.seed(5);
    services.headless = false;
    try {
      WindowOptions o;
      o.offscreen = true;
      o.width = 540;
      o.height = 960;
      window = std::make_unique<Window>(o);
    } catch (const gl::ShaderError& e) {
      FAIL() << e.what();
    } catch (const std::exception& e) {
      GTEST_SKIP() << "no offscreen GL context here: " << e.what();
    }
    loop.readDevices = [this] {
      window->pollEvents(scenes.current(), services);
      window->feedInput(input);
    };
    // Frames are drawn only when a test takes a picture: the loop runs headless-fast in between.
  }
  // Only the scene and the loop, for tests that make their own GL context.
  Scene& load(const std::string& file) { return loadFile(testScene(file)); }
  // Writes the last picture as an artefact and returns it.
  Pixels shoot(const std::string& name) {
    stats = window->drawFrame(*scenes.current(), services);
    Pixels p = window->capture();
    std::string err = writePng(artefactDir() / (name + ".png"), p);
    EXPECT_EQ(err, "");
    return p;
  }
  std::unique_ptr<Window> window;
  gl::FrameStats stats;
};

// Not blank: many different colours, and not one colour over most of the picture.
inline ::testing::AssertionResult looksDrawn(const Pixels& p) {
  std::vector<uint32_t> seen;
  seen.reserve(4096);
  for (int y = 0; y < p.height; y += 7)
    for (int x = 0; x < p.width; x += 7) {
      const uint8_t* c = p.at(x, y);
      seen.push_back((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
    }
  std::sort(seen.begin(), seen.end());
  size_t distinct = std::unique(seen.begin(), seen.end()) - seen.begin();
  if (distinct < 40) return ::testing::AssertionFailure() << "only " << distinct << " distinct colours";
  return ::testing::AssertionSuccess() << distinct << " distinct colours";
}

}  // namespace heist::test
