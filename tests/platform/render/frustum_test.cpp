// Leaving out what the view cannot see: a sphere is kept while any part of it is inside the view, and the
// sphere round a placed shape holds all its corners.
#include "platform/render/gl/frustum.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace heist::test {
namespace {

TEST(Frustum, KeepsASphereWhileAnyOfItIsInView) {
  // 90 degrees high and wide, from the origin down -z (GL's own view), clipped at 1 and 100.
  const gl::Frustum view(glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f));
  const struct {
    Vec3 centre;
    float radius;
    bool kept;
  } cases[] = {
      {{0, 0, -50}, 1, true},      // straight ahead
      {{0, 0, 5}, 1, false},       // behind
      {{0, 0, 0.5f}, 2, true},     // behind, but reaching past the near plane
      {{0, 0, -102}, 1, false},    // beyond the far plane
      {{0, 0, -100.5f}, 1, true},  // touching it
      {{22, 0, -20}, 1, false},    // off to the right: the edge is at x = 20
      {{20.5f, 0, -20}, 1, true},  // across the right edge
      {{0, -30, -20}, 5, false},   // below
      {{0, -24, -20}, 5, true},    // reaching up into the bottom
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << " r " << c.radius);
    EXPECT_EQ(view.reaches(c.centre, c.radius), c.kept);
  }
}

TEST(Frustum, ABoundingSphereHoldsEveryCornerOfAPlacedShape) {
  const Mat4 placed = glm::translate(Mat4(1.0f), Vec3(3, -2, 7)) *
                      glm::rotate(Mat4(1.0f), 0.7f, glm::normalize(Vec3(1, 2, 3))) *
                      glm::scale(Mat4(1.0f), Vec3(4, 0.5f, 9));
  const float r = gl::boundingRadius(placed);
  const Vec3 centre(placed[3]);
  float farthest = 0.0f;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner(placed * Vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.0f));
    farthest = std::max(farthest, glm::length(corner - centre));
  }
  EXPECT_GE(r, farthest - 1e-4f);
  EXPECT_LT(r, farthest * 1.5f) << "not so loose that little is ever left out";
}

}  // namespace
}  // namespace heist::test
