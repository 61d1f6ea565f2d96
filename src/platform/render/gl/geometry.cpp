/*
 * Builds the unit shapes as plain triangle lists on the CPU and turns them into indexed GL meshes.
 * shapeFor reduces a renderer's kind and size to a key and a scale; get looks the key up and on
 * first use runs the matching builder, then build, which merges corners through indexed and
 * uploads the result. All meshes read their instance attributes from the one buffer given to the
 * constructor, so that buffer must exist before the first build.
 */
#include "platform/render/gl/geometry.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace heist::gl {

namespace {

constexpr float kPi = 3.14159265358979f;

// The corners go round counter-clockwise as seen from the side the normal points to; another order
// would turn the face inside out.
void quad(std::vector<Vertex>& v, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  v.push_back({a, n});
  v.push_back({b, n});
  v.push_back({c, n});
  v.push_back({a, n});
  v.push_back({c, n});
  v.push_back({d, n});
}

// A ring-by-ring surface of revolution about y: profile(t) gives (radius, y, normal radius, normal y).
template <class F>
void revolve(std::vector<Vertex>& out, int rings, int segments, F profile) {
  for (int r = 0; r < rings; ++r) {
    // Each ring computes both its edges from the same profile, so the lower edge of one meets the
    // upper edge of the next. Where the radius is zero, as at a sphere's top, one of the two
    // triangles of a segment has no area.
    Vec4 p0 = profile(float(r) / rings), p1 = profile(float(r + 1) / rings);
    for (int s = 0; s < segments; ++s) {
      float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
      auto at = [](const Vec4& p, float a) {
        return Vertex{{p.x * std::cos(a), p.y, p.x * std::sin(a)},
                      glm::normalize(Vec3(p.z * std::cos(a), p.w, p.z * std::sin(a)))};
      };
      Vertex v00 = at(p0, a0), v01 = at(p0, a1), v10 = at(p1, a0), v11 = at(p1, a1);
      // Counter-clockwise seen from outside.
      out.insert(out.end(), {v00, v01, v11, v00, v11, v10});
    }
  }
}

}  // namespace

std::vector<Vertex> boxVertices() {
  std::vector<Vertex> v;
  const float h = 0.5f;
  quad(v, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  quad(v, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  quad(v, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  quad(v, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  quad(v, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  quad(v, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  return v;
}

std::vector<Vertex> sphereVertices(int rings, int segments) {
  std::vector<Vertex> v;
  // t from the top (0) to the bottom (1).
  revolve(v, rings, segments, [](float t) {
    float phi = kPi * t;
    float r = 0.5f * std::sin(phi), y = 0.5f * std::cos(phi);
    return Vec4(r, y, std::sin(phi), std::cos(phi));
  });
  return v;
}

std::vector<Vertex> cylinderVertices(int segments) {
  std::vector<Vertex> v;
  revolve(v, 1, segments, [](float t) { return Vec4(0.5f, 0.5f - t, 1.0f, 0.0f); });
  // The caps have their own corners with straight up or down normals, which keeps the rim sharp.
  // The top takes p1 before p0 and the bottom the reverse, so that both face outwards.
  for (int s = 0; s < segments; ++s) {
    float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
    Vec3 p0(0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)), p1(0.5f * std::cos(a1), 0, 0.5f * std::sin(a1));
    Vec3 up(0, 0.5f, 0);
    v.insert(v.end(), {Vertex{up, {0, 1, 0}}, Vertex{p1 + up, {0, 1, 0}}, Vertex{p0 + up, {0, 1, 0}}});
    v.insert(v.end(), {Vertex{-up, {0, -1, 0}}, Vertex{p0 - up, {0, -1, 0}}, Vertex{p1 - up, {0, -1, 0}}});
  }
  return v;
}

std::vector<Vertex> planeVertices() {
  std::vector<Vertex> v;
  quad(v, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, 0});
  return v;
}

std::vector<Vertex> capsuleVertices(float proportion, int rings, int segments) {
  std::vector<Vertex> v;
  // For a proportion of 2.4 this is 0.7, and the caps add 0.5 at each end, so the shape runs from
  // -1.2 to 1.2. At 1 or less it is zero and the two caps form a sphere.
  float half = std::max(0.0f, proportion * 0.5f - 0.5f);  // half the straight part
  // Top cap, straight side, bottom cap; t runs top to bottom through each.
  revolve(v, rings, segments, [half](float t) {
    float phi = 0.5f * kPi * t;
    return Vec4(0.5f * std::sin(phi), half + 0.5f * std::cos(phi), std::sin(phi), std::cos(phi));
  });
  if (half > 0) revolve(v, 1, segments, [half](float t) { return Vec4(0.5f, half - 2 * half * t, 1.0f, 0.0f); });
  revolve(v, rings, segments, [half](float t) {
    float phi = 0.5f * kPi * (1 + t);
    return Vec4(0.5f * std::sin(phi), -half + 0.5f * std::cos(phi), std::sin(phi), std::cos(phi));
  });
  return v;
}

// Writes through scale in every case, so it must not be null. Round shapes take their width from
// size.x alone.
ShapeKey shapeFor(MeshKind kind, const Vec3& size, Vec3* scale) {
  switch (kind) {
    case MeshKind::Sphere:
      *scale = Vec3(size.x);
      return {kind, 0};
    case MeshKind::Cylinder:
      *scale = Vec3(size.x, size.y, size.x);
      return {kind, 0};
    case MeshKind::Capsule: {
      float d = size.x > 0 ? size.x : 1.0f;
      float p = std::max(1.0f, size.y / d);
      // Rounding lets capsules of nearly equal proportion share a mesh, at the cost of a slightly
      // different height. A size of 0.5 by 1.2 gives 24 tenths, a mesh 2.4 high scaled by 0.5; a
      // height of 1.21 gives the same.
      int tenths = static_cast<int>(std::lround(p * 10));
      *scale = Vec3(d);  // uniform: the ends stay round
      return {kind, tenths};
    }
    case MeshKind::Plane:
      *scale = Vec3(size.x, 1.0f, size.z);
      return {kind, 0};
    default:
      *scale = size;
      return {MeshKind::Box, 0};
  }
}

IndexedMesh indexed(const std::vector<Vertex>& triangles) {
  IndexedMesh out;
  // Corners merge only when position and normal are exactly equal. A box's 36 vertices become 24,
  // not 8, since three faces with different normals meet at each corner.
  auto key = [](const Vertex& v) {
    return std::array<float, 6>{v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z};
  };
  std::map<std::array<float, 6>, uint16_t> seen;
  out.indices.reserve(triangles.size());
  for (const Vertex& v : triangles) {
    auto [it, fresh] = seen.try_emplace(key(v), static_cast<uint16_t>(out.vertices.size()));
    if (fresh) {
      // The last index that fits is 65535. The check comes before the push, so a wrapped index
      // never reaches the caller.
      if (out.vertices.size() > 0xffff) throw std::length_error("a shape of more than 65536 corners");
      out.vertices.push_back(v);
    }
    out.indices.push_back(it->second);
  }
  return out;
}

MeshBuffer Geometry::build(const std::vector<Vertex>& triangles) {
  const IndexedMesh mesh = indexed(triangles);
  MeshBuffer m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
               GL_STATIC_DRAW);
  // The index buffer belongs to the vertex array: bound while it is.
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  // An attribute pointer remembers the array buffer bound when it is set, so the instance buffer
  // has to be bound only after the position and normal pointers are done.
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  // Six vec4 slots cover an Instance: the matrix takes locations 2 to 5, the colour 6 and the
  // flags 7. The divisor of 1 moves them on once per instance instead of once per vertex.
  for (int i = 0; i < 6; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(sizeof(Vec4) * i));
    glVertexAttribDivisor(2 + i, 1);
  }
  // Unbound so that a later index buffer binding does not change this vertex array.
  glBindVertexArray(0);
  m.count = static_cast<GLsizei>(mesh.indices.size());
  return m;
}

const MeshBuffer& Geometry::get(const ShapeKey& key) {
  auto it = shapes_.find(key);
  if (it != shapes_.end()) return it->second;
  std::vector<Vertex> v;
  switch (key.kind) {
    case MeshKind::Sphere:
      v = sphereVertices();
      break;
    case MeshKind::Cylinder:
      v = cylinderVertices();
      break;
    case MeshKind::Plane:
      v = planeVertices();
      break;
    case MeshKind::Capsule:
      v = capsuleVertices(key.proportionTenths / 10.0f);
      break;
    default:
      v = boxVertices();
      break;
  }
  // Later insertions into the map leave the returned reference valid, as long as the Geometry
  // lives.
  return shapes_.emplace(key, build(v)).first->second;
}

MeshBuffer Geometry::make(const std::vector<Vertex>& vertices) {
  extra_.push_back(build(vertices));
  // Returned as a copy, because extra_ may move its elements as it grows. The GL names still
  // belong to this object, so callers must not delete them.
  return extra_.back();
}

// The instance buffer is not deleted here; it stays with whoever passed it in.
Geometry::~Geometry() {
  auto drop = [](MeshBuffer& m) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
    glDeleteVertexArrays(1, &m.vao);
  };
  for (auto& [k, m] : shapes_) drop(m);
  for (auto& m : extra_) drop(m);
}

}  // namespace heist::gl
