// The primitive shapes the renderer draws, made once as GL vertex buffers: a box, a sphere, a cylinder,
// a plane and capsules (one per proportion, since a capsule's ends must stay round). Unit sized: the
// instance transform carries the renderer's size. Owned by the renderer; needs a current GL context.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/render/gl/gl.h"
#include "platform/render/model.h"
#include "platform/scene/math.h"

namespace heist::gl {

struct Vertex {
  Vec3 position;
  Vec3 normal;
};

// CPU-side shapes, also used by tests: every shape fits in the unit box -0.5..0.5 (a capsule of
// proportion p, height over diameter, is 1 wide and p high).
std::vector<Vertex> boxVertices();
std::vector<Vertex> sphereVertices(int rings = 10, int segments = 16);
std::vector<Vertex> cylinderVertices(int segments = 24);
std::vector<Vertex> planeVertices();
std::vector<Vertex> capsuleVertices(float proportion, int rings = 8, int segments = 16);

// A shape as the GL draws it: each corner shared by its triangles stored once, and the triangles as
// 16-bit indices (a software vertex stage then shades a sphere's corner once, not six times).
struct IndexedMesh {
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
};
// The triangle list (three vertices a triangle) with its equal corners merged; at most 65536 corners.
IndexedMesh indexed(const std::vector<Vertex>& triangles);

struct MeshBuffer {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;  // indices: three a triangle
};

// A key for a shape: the kind and, for capsules, the proportion rounded to a tenth.
struct ShapeKey {
  MeshKind kind = MeshKind::Box;
  int proportionTenths = 0;
  friend bool operator<(const ShapeKey& a, const ShapeKey& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.proportionTenths < b.proportionTenths;
  }
  friend bool operator==(const ShapeKey& a, const ShapeKey& b) {
    return a.kind == b.kind && a.proportionTenths == b.proportionTenths;
  }
};

// The key and the scale that fits the unit shape to a renderer's size (units).
ShapeKey shapeFor(MeshKind kind, const Vec3& size, Vec3* scale);

class Geometry {
 public:
  // `instanceBuffer` is bound to attributes 2..7 of every shape's vertex array (model matrix, colour,
  // flags), so one buffer of instances serves all shapes.
  explicit Geometry(GLuint instanceBuffer) : instances_(instanceBuffer) {}
  ~Geometry();
  Geometry(const Geometry&) = delete;
  Geometry& operator=(const Geometry&) = delete;
  const MeshBuffer& get(const ShapeKey& key);
  // A buffer made from any vertex list with the same attribute layout (the sea, test shapes).
  MeshBuffer make(const std::vector<Vertex>& vertices);

 private:
  MeshBuffer build(const std::vector<Vertex>& vertices);
  GLuint instances_;
  std::map<ShapeKey, MeshBuffer> shapes_;
  std::vector<MeshBuffer> extra_;
};

// Per-instance data: 24 floats.
struct Instance {
  Mat4 model;
  Vec4 colour;
  Vec4 flags;  // x: takes shadows, y: cut by the view-clearing mask, z: the sea swells, w: kind (0 wall, 1 sea,
               // 2 ground, 3 character, 4 unlit)
};

}  // namespace heist::gl
