#include "platform/render/gl/frustum.h"

namespace heist::gl {

Frustum::Frustum(const Mat4& m) {
  // The planes are sums and differences of the matrix's rows (the fourth row with each of the others).
  const Vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                       {m[0][1], m[1][1], m[2][1], m[3][1]},
                       {m[0][2], m[1][2], m[2][2], m[3][2]},
                       {m[0][3], m[1][3], m[2][3], m[3][3]}};
  for (int i = 0; i < 3; ++i) {
    planes_[i * 2] = row[3] + row[i];
    planes_[i * 2 + 1] = row[3] - row[i];
  }
  for (Vec4& p : planes_) {
    const float len = glm::length(Vec3(p));
    if (len > 1e-12f) p /= len;
  }
}

bool Frustum::reaches(const Vec3& c, float radius) const {
  for (const Vec4& p : planes_)
    if (glm::dot(Vec3(p), c) + p.w < -radius) return false;
  return true;
}

float boundingRadius(const Mat4& model) {
  return 0.5f * (glm::length(Vec3(model[0])) + glm::length(Vec3(model[1])) + glm::length(Vec3(model[2])));
}

}  // namespace heist::gl
