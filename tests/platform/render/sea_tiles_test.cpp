// The renderer's own sea in tiles: every point of the sea's plane in view lies on a tile or inside a box
// that hides it, tiles meet on a grid of their own size, and none lies wholly inside an island's ground.
#include "platform/render/gl/sea_tiles.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace heist::test {
namespace {

struct SeaView {
  Vec3 eye;
  float pitch;  // degrees down
  float farClip;
  Mat4 viewProj() const {
    const Vec3 ahead(0.0f, -std::sin(glm::radians(pitch)), -std::cos(glm::radians(pitch)));
    return glm::perspective(glm::radians(60.0f), 9.0f / 16.0f, 0.1f, farClip) *
           glm::lookAt(eye, eye + ahead, Vec3(0, 1, 0));
  }
};

// An island's ground: 40 x 30 units, from y -1 to 0, under the sea's plane at -0.35.
const Mat4 kIsland = glm::translate(Mat4(1.0f), Vec3(3, -0.5f, -25)) * glm::scale(Mat4(1.0f), Vec3(40, 1, 30));

bool onATile(const gl::SeaTiles& t, float x, float z) {
  for (const Vec2& c : t.centres)
    if (std::abs(x - c.x) <= t.size * 0.5f && std::abs(z - c.y) <= t.size * 0.5f) return true;
  return false;
}

TEST(SeaTiles, CoverTheSeaInViewAndLeaveOutWhatTheIslandHides) {
  const SeaView views[] = {{{0, 12, 0}, 45, 150}, {{0, 3, 0}, 5, 150}, {{0, 60, 0}, 70, 350}, {{0, 40, 0}, 89, 150}};
  for (const SeaView& v : views) {
    SCOPED_TRACE(testing::Message() << "pitch " << v.pitch << ", far " << v.farClip);
    const Mat4 vp = v.viewProj();
    const gl::SeaTiles t = gl::seaTiles(vp, -0.35f, {kIsland}, v.eye, 2048);
    ASSERT_FALSE(t.centres.empty());
    EXPECT_LE(t.centres.size(), 2048u);
    // A power of two, centres on its grid.
    EXPECT_EQ(std::exp2(std::round(std::log2(t.size))), t.size);
    for (const Vec2& c : t.centres) {
      EXPECT_FLOAT_EQ(std::fmod(std::abs(c.x) + t.size * 0.5f, t.size), 0.0f);
      EXPECT_FLOAT_EQ(std::fmod(std::abs(c.y) + t.size * 0.5f, t.size), 0.0f);
    }
    // Every point of the plane the view shows is on a tile, unless the island holds it.
    const Mat4 toUnit = glm::inverse(kIsland);
    int shown = 0, missed = 0, hiddenButTiled = 0;
    for (float z = -400; z <= 400; z += 1.7f)
      for (float x = -400; x <= 400; x += 1.7f) {
        const Vec4 c = vp * Vec4(x, -0.35f, z, 1.0f);
        if (c.w <= 0 || std::abs(c.x) > c.w || std::abs(c.y) > c.w || std::abs(c.z) > c.w) continue;
        ++shown;
        const Vec3 u(toUnit * Vec4(x, -0.35f, z, 1.0f));
        const bool inIsland = std::abs(u.x) <= 0.5f && std::abs(u.z) <= 0.5f;
        const bool tiled = onATile(t, x, z);
        missed += !tiled && !inIsland;
        // Deep inside the island (more than a tile from its shore) no tile is drawn.
        const bool deep = std::abs(u.x) * 40 < 20 - t.size * 1.5f && std::abs(u.z) * 30 < 15 - t.size * 1.5f;
        hiddenButTiled += deep && tiled;
      }
    EXPECT_GT(shown, 100);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(hiddenButTiled, 0);
  }
}

TEST(SeaTiles, NoneWhenTheSeaIsOutOfViewAndAllFromInsideABox) {
  // Looking up at the sky: the sea's plane is behind the view.
  const SeaView up{{0, 5, 0}, -60, 150};
  EXPECT_TRUE(gl::seaTiles(up.viewProj(), -0.35f, {}, up.eye).centres.empty());
  // A camera standing inside the box sees the sea there: the box hides nothing from it.
  const SeaView inside{{3, -0.2f, -25}, 30, 150};
  const gl::SeaTiles t = gl::seaTiles(inside.viewProj(), -0.35f, {kIsland}, inside.eye);
  EXPECT_TRUE(onATile(t, 3, -28));
}

}  // namespace
}  // namespace heist::test
