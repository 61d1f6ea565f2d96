// The camera's view and projection as the game's world wants them: looking along the camera object's
// forward (+z) with +x on the right of the screen and +y up (a left-handed view, as the game's world is
// laid out). Used for drawing, for taps and by tests that find where a point shows.
#pragma once

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "platform/render/camera.h"
#include "platform/scene/game_object.h"

namespace heist::gl {

// The camera's own matrices, so drawing and taps cannot disagree with it.
inline Mat4 viewOf(const Camera& cam) { return cam.view(); }

inline Mat4 projectionOf(const Camera& cam, float aspect) { return cam.projection(aspect); }

// Where a world point shows on a screen of `screen` pixels (origin top left); behind the camera it is
// reported as not visible.
inline bool worldToScreen(const Camera& cam, const Vec3& p, Vec2 screen, Vec2* out) {
  const Vec4 c = projectionOf(cam, screen.x / screen.y) * viewOf(cam) * Vec4(p, 1.0f);
  if (c.w <= 1e-6f) return false;
  const Vec2 ndc = Vec2(c) / c.w;
  *out = Vec2((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y);
  return true;
}

}  // namespace heist::gl
