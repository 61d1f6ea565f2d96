#include "platform/physics/shape_overlap.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace heist {

namespace {

// Answers nearer than this to touching (units) are left to Bullet: well above the rounding of poses
// some hundred units from the origin, well below anything a player sees.
constexpr double kBand = 1e-3;
constexpr int kRounds = 12;
constexpr int kApartRounds = 4;

using overlap_detail::Rounded;
using overlap_detail::V;

V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V a) { return std::sqrt(dot(a, a)); }

// The point of the core nearest p.
[[gnu::always_inline]] inline V closest(const Rounded& s, V p) {
  V d = p - s.centre, out = s.centre;
  for (int i = 0; i < 3; ++i) out = out + s.axis[i] * std::clamp(dot(d, s.axis[i]), -s.half[i], s.half[i]);
  return out;
}
// Half the extent of the whole shape along a unit direction, and the centre's place on it.
[[gnu::always_inline]] inline double reach(const Rounded& s, V dir) {
  return std::abs(dot(s.axis[0], dir)) * s.half[0] + std::abs(dot(s.axis[1], dir)) * s.half[1] +
         std::abs(dot(s.axis[2], dir)) * s.half[2] + s.margin;
}

[[gnu::always_inline]] inline bool rounded(const btCollisionShape& s, const btTransform& pose, Rounded& out) {
  const btMatrix3x3& basis = pose.getBasis();
  const btVector3& o = pose.getOrigin();
  out.centre = {o.x(), o.y(), o.z()};
  const btVector3 &r0 = basis[0], &r1 = basis[1], &r2 = basis[2];
  out.axis[0] = {r0.x(), r1.x(), r2.x()};
  out.axis[1] = {r0.y(), r1.y(), r2.y()};
  out.axis[2] = {r0.z(), r1.z(), r2.z()};
  out.half[0] = out.half[1] = out.half[2] = 0;
  switch (s.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(s);
      const btVector3 h = box.getHalfExtentsWithoutMargin();
      for (int i = 0; i < 3; ++i) out.half[i] = h[i];
      out.margin = box.getMargin();
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      out.margin = static_cast<const btSphereShape&>(s).getRadius();
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(s);
      out.half[capsule.getUpAxis()] = capsule.getHalfHeight();
      out.margin = capsule.getRadius();
      return true;
    }
    default:
      return false;
  }
}

// How far apart the two whole shapes lie along a unit direction (negative: their extents overlap there).
[[gnu::always_inline]] inline double gap(const Rounded& a, const Rounded& b, V dir) {
  return std::abs(dot(b.centre - a.centre, dir)) - reach(a, dir) - reach(b, dir);
}

// Whether the pose is a rotation (axes of unit length, as every collision object's is) and the shape of
// everyday size and place. For such a shape a gap along one of its axes bounds the cores' distance to
// far better than a millimetre: with cores found a millimetre nearer than the margins, no face gap can
// pass a millimetre.
bool plain(const Rounded& s) {
  for (const V& axis : s.axis)
    if (!(std::abs(dot(axis, axis) - 1) < 1e-6)) return false;
  return s.half[0] < 100 && s.half[1] < 100 && s.half[2] < 100 && s.margin < 100 && std::abs(s.centre.x) < 1e6 &&
         std::abs(s.centre.y) < 1e6 && std::abs(s.centre.z) < 1e6;
}

// Whether either shape's own axes show a gap above `limit` (in any order: the answer is the same).
// The six are written out in full, so that the products they share are worked out once.
[[gnu::always_inline]] inline bool facesApart(const Rounded& a, const Rounded& b, double limit) {
  return gap(a, b, a.axis[0]) > limit || gap(a, b, a.axis[1]) > limit || gap(a, b, a.axis[2]) > limit ||
         gap(a, b, b.axis[0]) > limit || gap(a, b, b.axis[1]) > limit || gap(a, b, b.axis[2]) > limit;
}

}  // namespace

PlacedShape::PlacedShape(const btCollisionShape& shape, const btTransform& pose)
    : simple(rounded(shape, pose, core)), plain(simple && heist::plain(core)) {}

Overlap quickOverlap(const PlacedShape& placed, const btCollisionShape& shapeB, const btTransform& poseB) {
  const Rounded& a = placed.core;
  Rounded b;
  if (!placed.simple || !rounded(shapeB, poseB, b)) return Overlap::Unsure;
  const double margins = a.margin + b.margin;
  // p in a's core and q in b's: their distance is at least the cores' distance.
  V q = b.centre;
  V p = closest(a, q);
  q = closest(b, p);
  V between = q - p;
  double d = length(between);
  // The commonest answer first (a part well inside a zone, most often found by the first round): cores
  // a millimetre nearer than the margins leave no face gap above a millimetre (plain()), so the faces
  // below would not have said No.
  if (d < margins - kBand && placed.plain && plain(b)) return Overlap::Yes;
  if (facesApart(a, b, kBand)) return Overlap::No;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) {
      p = closest(a, q);
      q = closest(b, p);
      between = q - p;
      d = length(between);
    }
    if (d < margins - kBand) return Overlap::Yes;
    if (d > 0 && gap(a, b, between * (1 / d)) > kBand) return Overlap::No;
  }
  return Overlap::Unsure;
}

Overlap quickOverlap(const btCollisionShape& shapeA, const btTransform& poseA, const btCollisionShape& shapeB,
                     const btTransform& poseB) {
  return quickOverlap(PlacedShape(shapeA, poseA), shapeB, poseB);
}

bool surelyApart(const btCollisionShape& shapeA, const btTransform& poseA, const btCollisionShape& shapeB,
                 const btTransform& poseB, double distance) {
  Rounded a, b;
  if (!rounded(shapeA, poseA, a) || !rounded(shapeB, poseB, b)) return false;
  const double enough = distance + kBand;
  if (facesApart(a, b, enough)) return true;
  V q = b.centre;
  for (int round = 0; round < kApartRounds; ++round) {
    V p = closest(a, q);
    q = closest(b, p);
    V between = q - p;
    double d = length(between);
    if (d <= a.margin + b.margin + enough) return false;  // the cores may be that near
    if (gap(a, b, between * (1 / d)) > enough) return true;
  }
  return false;
}

bool boxesSurelyApart(const btCollisionShape& shapeA, const btTransform& poseA, const btCollisionShape& shapeB,
                      const btTransform& poseB) {
  if (shapeA.getShapeType() != BOX_SHAPE_PROXYTYPE || shapeB.getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  Rounded a, b;
  rounded(shapeA, poseA, a);
  rounded(shapeB, poseB, b);
  // The whole boxes, corners and all.
  for (Rounded* s : {&a, &b}) {
    for (double& h : s->half) h += s->margin;
    s->margin = 0;
  }
  return facesApart(a, b, kBand);
}

}  // namespace heist
