/*
 * Draws the particles of a scene's shown emitters as soft round sprites that face the camera. The
 * constructor sets up one quad and an instance buffer; draw collects the visible particles,
 * uploads them and issues a single instanced call. The GL state it needs is set on each draw, so
 * it does not depend on what was drawn before.
 */
#include "platform/render/gl/particle_drawer.h"

#include <algorithm>

#include "platform/render/particle_emitter.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"

namespace heist::gl {

// The corners run from -1 to 1 and are multiplied by half the size, so the size is the puff's full
// width: at size 2 the rim lies 1 unit from the centre. Alpha is full up to 0.6 of the radius and
// fades to nothing at the rim.
const shaders::Source& particleShader() {
  static const shaders::Source source{"particles", R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentreSize;
layout(location = 2) in vec4 iColour;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColour;
void main() {
  vCorner = aCorner;
  vColour = iColour;
  vec3 world = iCentreSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * iCentreSize.w);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)",
                                      R"(
in vec2 vCorner;
in vec4 vColour;
out vec4 fragColour;
void main() {
  // A round puff: full inside, soft at the rim, nothing in the corners of the quad.
  float r = length(vCorner);
  float a = vColour.a * (1.0 - smoothstep(0.6, 1.0, r));
  if (a < 0.01) discard;
  fragColour = vec4(vColour.rgb, a);
}
)"};
  return source;
}

ParticleDrawer::ParticleDrawer() : program_(particleShader().name, particleShader().vertex, particleShader().fragment) {
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &cornerVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &spriteVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
  // The two attributes are the halves of a Sprite, centre with size and then colour, so its layout
  // must stay two Vec4 in that order.
  for (GLuint i = 0; i < 2; ++i) {
    glEnableVertexAttribArray(1 + i);
    glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), reinterpret_cast<void*>(sizeof(Vec4) * i));
    glVertexAttribDivisor(1 + i, 1);
  }
  glBindVertexArray(0);
}

ParticleDrawer::~ParticleDrawer() {
  glDeleteBuffers(1, &cornerVbo_);
  glDeleteBuffers(1, &spriteVbo_);
  glDeleteVertexArrays(1, &vao_);
}

// Returns the number of draw calls, 0 or 1. The sprite count is reset first, so it also reads 0
// after an early return.
int ParticleDrawer::draw(const Scene& scene, const Mat4& view, const Mat4& viewProj) {
  lastCount_ = 0;
  const ParticleSystem* system = ParticleSystem::of(scene);
  if (system == nullptr) return 0;
  // The camera's right and up in the world: the rows of the view's turn.
  const Vec3 right(view[0][0], view[1][0], view[2][0]), up(view[0][1], view[1][1], view[2][1]);
  const Vec3 back(view[0][2], view[1][2], view[2][2]);
  sorted_.clear();
  for (const ParticleEmitter* e : system->shown())
    for (const Particle& p : e->particles()) {
      Sprite s{Vec4(p.position, e->sizeOf(p)), e->colourOf(p)};
      // Particles with no size or no opacity would leave no pixels, so they are not uploaded.
      if (s.centreSize.w <= 0.0f || s.colour.w <= 0.0f) continue;
      sorted_.push_back({glm::dot(p.position, back), s});
    }
  if (sorted_.empty()) return 0;
  // Far ones first, so that the blend of near ones lies over them.
  std::sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  sprites_.clear();
  for (const auto& s : sorted_) sprites_.push_back(s.second);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Solid things in front still hide the puffs through the depth test, but puffs write no depth
  // and so do not cut holes in one another.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program_.use();
  program_.set("uViewProj", viewProj);
  program_.set("uRight", right);
  program_.set("uUp", up);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
  // The storage is replaced on each draw, so the buffer fits however many sprites there are.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites_.size() * sizeof(Sprite)), sprites_.data(),
               GL_STREAM_DRAW);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(sprites_.size()));
  glBindVertexArray(0);
  // Depth writes must come back on, since clearing the depth buffer also obeys this mask. Face
  // culling stays off.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  lastCount_ = static_cast<int>(sprites_.size());
  return 1;
}

}  // namespace heist::gl
