/*
 * Gathers debug lines and spheres into two lists, either from direct calls or by letting
 * behaviours add their own through collect. Rays and boxes are stored as plain lines.
 */
#include "platform/render/debug_draw.h"

#include "platform/scene/scene.h"

namespace heist {

void DebugDraw::line(const Vec3& from, const Vec3& to, const Vec4& colour) { lines_.push_back({from, to, colour}); }

void DebugDraw::ray(const Vec3& origin, const Vec3& direction, const Vec4& colour) {
  lines_.push_back({origin, origin + direction, colour});
}

void DebugDraw::wireSphere(const Vec3& centre, float radius, const Vec4& colour) {
  spheres_.push_back({centre, radius, colour});
}

// Bits 0, 1 and 2 of a corner's number pick the sign on x, y and z. Each edge is drawn from the
// end whose bit is clear, so none comes twice: corner 5 gives only the line to 7.
void DebugDraw::wireBox(const Vec3& centre, const Vec3& h, const Quat& rotation, const Vec4& colour) {
  auto corner = [&](int i) {
    Vec3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    return centre + rotation * local;
  };
  // Corners differing in exactly one bit share an edge.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) line(corner(i), corner(i | bit), colour);
}

void DebugDraw::clear() {
  lines_.clear();
  spheres_.clear();
}

void DebugDraw::collect(Scene& scene) {
  clear();
  // The list is completed before any hook runs, so a hook that adds objects or components does not
  // disturb these loops.
  std::vector<Component*> list;
  for (auto& o : scene.objects())
    if (!o->destroyed() && !o->isTemplate())
      for (auto& c : o->components())
        if (c->typeInfo().isBehaviour && !c->destroyed() && c->isActive()) list.push_back(c.get());
  for (Component* c : list) c->onDebugDraw(*this);
}

}  // namespace heist
