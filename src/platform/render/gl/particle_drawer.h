// Draws the scene's particles: every live particle of every shown emitter as one camera-facing round
// sprite, all in a single instanced draw, blended over the world after its transparent pieces (depth
// tested, not written). Owned by the renderer; needs its GL context for its whole life.
#pragma once

#include <vector>

#include "platform/render/gl/shader.h"
#include "platform/render/gl/shader_sources.h"
#include "platform/scene/math.h"

namespace heist {
class Scene;
}

namespace heist::gl {

// The sprite program's sources, in the common subset of GLSL ES 3.00 and GLSL 3.30.
const shaders::Source& particleShader();

class ParticleDrawer {
 public:
  ParticleDrawer();
  ~ParticleDrawer();
  ParticleDrawer(const ParticleDrawer&) = delete;
  ParticleDrawer& operator=(const ParticleDrawer&) = delete;

  // Draws into the framebuffer bound now, with the camera's view and projection. Returns the draw calls
  // made (0 or 1).
  int draw(const Scene& scene, const Mat4& view, const Mat4& viewProj);
  int lastCount() const { return lastCount_; }  // sprites drawn by the last call

 private:
  struct Sprite {
    Vec4 centreSize;  // world position, size across
    Vec4 colour;
  };
  Program program_;
  GLuint vao_ = 0, cornerVbo_ = 0, spriteVbo_ = 0;
  std::vector<Sprite> sprites_;
  std::vector<std::pair<float, Sprite>> sorted_;
  int lastCount_ = 0;
};

}  // namespace heist::gl
