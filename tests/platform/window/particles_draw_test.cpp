// Particles on screen: a burst in front of the camera shows as round puffs of its colour, all in one
// draw, hidden behind a wall that stands in front of it; the sprite program compiles as GLSL ES 3.00.
#include <SDL2/SDL.h>

#include "offscreen_fixture.h"
#include "platform/render/gl/particle_drawer.h"
#include "platform/render/gl/shader.h"

namespace heist::testing {
namespace {

class ParticlePictures : public OffscreenFixture {
 protected:
  // A camera looking down +z at a magenta fountain 10 units ahead; a grey wall between them when asked.
  void build(bool wall) {
    nlohmann::json objects = nlohmann::json::array();
    objects.push_back({{"name", "Cam"}, {"position", {0, 0, -10}},
                       {"components", {{{"type", "Camera"}, {"fieldOfView", 50}, {"background", "#202020"}}}}});
    objects.push_back({{"name", "Fountain"},
                       {"components", {{{"type", "ParticleEmitter"}, {"rate", 200}, {"lifetime", 1.0},
                                        {"speed", 1.5}, {"size", 0.8}, {"endSize", 0.6},
                                        {"colour", "#ff00ff"}, {"endColour", "#ff00ffcc"}}}}});
    if (wall)
      objects.push_back({{"name", "Wall"}, {"position", {0, 0, -5}},
                         {"components", {{{"type", "MeshRenderer"}, {"size", {8, 8, 0.2}}, {"materials", {"grey"}}}}}});
    nlohmann::json doc = {{"materials", {{"grey", "#808080"}}}, {"objects", objects}};
    scenes.adopt(loadScene(doc, "particles.json", services));
    frames(60);
  }
  static int magenta(const Pixels& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (colourDistance(p.at(x, y), 255, 0, 255) < 90) ++n;
    return n;
  }
};

TEST_F(ParticlePictures, AFountainShowsInItsColourInOneDrawAndAWallHidesIt) {
  build(false);
  Pixels open = shoot("particles_open");
  const gl::ParticleDrawer& drawer = window->renderer().particles();
  EXPECT_GT(drawer.lastCount(), 150);
  EXPECT_LT(drawer.lastCount(), 250);
  // Puffs of 0.6 to 0.8 units at 10 units: a patch around the middle of the picture.
  EXPECT_GT(magenta(open), open.width * open.height / 200);
  EXPECT_LT(colourDistance(open.at(open.width / 2, open.height / 2), 255, 0, 255), 120);
  EXPECT_LT(colourDistance(open.at(5, 5), 255, 0, 255), 600) << "sanity";
  EXPECT_GT(colourDistance(open.at(5, 5), 255, 0, 255), 200) << "nothing drawn in the corner";

  build(true);
  Pixels hidden = shoot("particles_behind_wall");
  EXPECT_LT(magenta(hidden), magenta(open) / 50) << "depth tested against the wall";
}

TEST(ParticleShader, CompilesAsGLSLES300) {
  setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* win = SDL_CreateWindow("es", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
  if (ctx) {
    SDL_GL_MakeCurrent(win, ctx);
    EXPECT_TRUE(gl::contextIsES());
    const auto& s = gl::particleShader();
    EXPECT_NO_THROW({ gl::Program p(s.name, s.vertex, s.fragment); });
    EXPECT_NO_THROW({ gl::ParticleDrawer d; });
    SDL_GL_DeleteContext(ctx);
  }
  if (win) SDL_DestroyWindow(win);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_GL_ResetAttributes();
  if (!ctx) GTEST_SKIP() << "no OpenGL ES 3.0 context: " << SDL_GetError();
}

}  // namespace
}  // namespace heist::testing
