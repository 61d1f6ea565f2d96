// Lines and wire shapes that behaviours draw for the scene-building tools (onDebugDraw). Collected afresh
// each frame into one list that the tools' renderer draws and clears; owned by whoever collects.
#pragma once

#include <vector>

#include "platform/scene/math.h"

namespace heist {

class Scene;

class DebugDraw {
 public:
  struct Line {
    Vec3 from, to;
    Vec4 colour;
  };
  struct Sphere {
    Vec3 centre;
    float radius;
    Vec4 colour;
  };

  void line(const Vec3& from, const Vec3& to, const Vec4& colour = kWhite);
  void ray(const Vec3& origin, const Vec3& direction, const Vec4& colour = kWhite);  // origin to origin + direction
  void wireSphere(const Vec3& centre, float radius, const Vec4& colour = kWhite);
  // An oriented box as its twelve edges.
  void wireBox(const Vec3& centre, const Vec3& halfExtents, const Quat& rotation, const Vec4& colour = kWhite);

  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<Sphere>& spheres() const { return spheres_; }
  bool empty() const { return lines_.empty() && spheres_.empty(); }
  void clear();

  // Clears, then calls onDebugDraw on every started behaviour of an active object, in creation order.
  void collect(Scene& scene);

  static constexpr Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

 private:
  std::vector<Line> lines_;
  std::vector<Sphere> spheres_;
};

}  // namespace heist
