#include "platform/render/gl/sea_tiles.h"

#include <algorithm>
#include <cmath>

#include "platform/render/gl/frustum.h"

namespace heist::gl {

namespace {

bool inside(const Mat4& toUnit, const Vec3& p) {
  const Vec3 u(toUnit * Vec4(p, 1.0f));
  return std::abs(u.x) <= 0.5f && std::abs(u.y) <= 0.5f && std::abs(u.z) <= 0.5f;
}

}  // namespace

SeaTiles seaTiles(const Mat4& viewProj, float level, const std::vector<Mat4>& boxes, const Vec3& camera, int most) {
  SeaTiles out;
  // Where the sea's plane crosses the view: the points where the view's twelve edges cross it. Their box
  // holds all of the sea the view can take in.
  const Mat4 toWorld = glm::inverse(viewProj);
  Vec3 corner[8];
  for (int i = 0; i < 8; ++i) {
    const Vec4 w = toWorld * Vec4(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, 1.0f);
    corner[i] = Vec3(w) / w.w;
  }
  float x0 = 1e30f, z0 = 1e30f, x1 = -1e30f, z1 = -1e30f;
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int b = a | bit;
      if (b == a) continue;
      const Vec3 &p = corner[a], &q = corner[b];
      if ((p.y - level) * (q.y - level) > 0.0f) continue;
      const float t = std::abs(q.y - p.y) > 1e-9f ? (level - p.y) / (q.y - p.y) : 0.0f;
      const Vec3 c = p + (q - p) * t;
      x0 = std::min(x0, c.x);
      x1 = std::max(x1, c.x);
      z0 = std::min(z0, c.z);
      z1 = std::max(z1, c.z);
    }
  if (x1 < x0) return out;  // the sea is out of view
  // The tile's side: a power of two, at least 2 units, big enough to keep the count near `most`.
  const float area = (x1 - x0 + 2.0f) * (z1 - z0 + 2.0f);
  float size = 2.0f;
  while (area / (size * size) > float(most)) size *= 2.0f;
  out.size = size;

  // The boxes that can hide sea: those the sea's plane passes through, the camera outside them.
  std::vector<Mat4> hiders;
  for (const Mat4& b : boxes) {
    const float reach = 0.5f * (std::abs(b[0].y) + std::abs(b[1].y) + std::abs(b[2].y));
    if (std::abs(b[3].y - level) > reach) continue;
    const Mat4 toUnit = glm::inverse(b);
    if (inside(toUnit, camera)) continue;
    hiders.push_back(toUnit);
  }
  const Frustum view(viewProj);
  const float half = size * 0.5f;
  const float radius = half * 1.4143f;
  for (float z = std::floor(z0 / size) * size; z < z1; z += size)
    for (float x = std::floor(x0 / size) * size; x < x1; x += size) {
      const Vec3 c(x + half, level, z + half);
      if (!view.reaches(c, radius)) continue;
      // A tile wholly inside an opaque box cannot be seen from outside the box.
      const Vec3 corners[4] = {{x, level, z}, {x + size, level, z}, {x, level, z + size}, {x + size, level, z + size}};
      bool hidden = false;
      for (const Mat4& h : hiders)
        if (std::all_of(std::begin(corners), std::end(corners), [&](const Vec3& p) { return inside(h, p); })) {
          hidden = true;
          break;
        }
      if (!hidden) out.centres.emplace_back(c.x, c.z);
    }
  return out;
}

}  // namespace heist::gl
