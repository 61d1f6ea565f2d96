/*
 * Builds rotations from Euler angles and makes written quaternions unit length, falling back to
 * identity where no direction can be recovered.
 */
#include "platform/scene/math.h"

#include <cmath>

namespace heist {

Quat normalisedOrIdentity(const Quat& q) {
  if (!isFinite(q)) return kIdentity;
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Finite parts can still overflow when squared (1e20 does), so the length is checked too.
  if (!(len > 1e-12f) || !std::isfinite(len)) return kIdentity;
  return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

Quat eulerDegrees(const Vec3& degrees) {
  Vec3 r = glm::radians(degrees);
  Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
}

bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isFinite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace heist
