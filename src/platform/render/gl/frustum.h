// The space a view or the sun's shadow box takes in, as six planes, to leave out what lies wholly outside
// it before the GL transforms it. Made per frame by the renderer (and tests) from a view-projection matrix.
#pragma once

#include "platform/scene/math.h"

namespace heist::gl {

class Frustum {
 public:
  // The clip volume of `viewProj` (GL clip space, -w..w on every axis).
  explicit Frustum(const Mat4& viewProj);
  // Whether a sphere (centre and radius in world units) reaches into it. Conservative: a sphere near a
  // corner may be kept though it lies just outside.
  bool reaches(const Vec3& centre, float radius) const;

 private:
  Vec4 planes_[6];  // inward normal in xyz, offset in w
};

// A sphere round a unit shape (every shape fits in -0.5..0.5) placed by `model`: its centre and a radius
// that holds every corner, whatever the scale or shear.
float boundingRadius(const Mat4& model);

}  // namespace heist::gl
