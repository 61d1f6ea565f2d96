// The phone check: every shader compiles as GLSL ES 3.00 in an OpenGL ES 3.0 context (Mesa pinned to
// exactly 3.0), and the whole renderer draws a scene there.
#include <cstdlib>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "offscreen_fixture.h"
#include "platform/render/gl/particle_drawer.h"
#include "platform/render/gl/renderer.h"
#include "platform/render/gl/shader.h"
#include "platform/render/gl/shader_sources.h"

namespace heist::test {
namespace {

// Replaces the base SetUp without calling it, so the base's 540x960 window is never made and
// shoot() can't be used here. The scene, services and loop helpers still work, and each test draws
// through its own Renderer into an OffscreenTarget.
class GLES : public OffscreenFixture {
 protected:
  void SetUp() override {
    // Has to be set before the process creates its first context, or the pin to 3.0 does not take
    // hold.
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    // SDL reads these attributes when it creates the window and context, so they come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    win = SDL_CreateWindow("es", 0, 0, 270, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!win) GTEST_SKIP() << "no window: " << SDL_GetError();
    ctx = SDL_GL_CreateContext(win);
    if (!ctx) GTEST_SKIP() << "no OpenGL ES 3.0 context: " << SDL_GetError();
    SDL_GL_MakeCurrent(win, ctx);
  }
  void TearDown() override {
    if (ctx) SDL_GL_DeleteContext(ctx);
    if (win) SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Later tests ask for desktop contexts again.
    SDL_GL_ResetAttributes();
  }
  // Null until created: TearDown runs even after SetUp skips, and deletes only what exists.
  SDL_Window* win = nullptr;
  SDL_GLContext ctx = nullptr;
};

TEST_F(GLES, ContextIsExactlyES30) {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(gl::contextIsES()) << v;
  EXPECT_NE(std::string(v).find("OpenGL ES 3.0"), std::string::npos) << v;
}

TEST_F(GLES, EveryShaderCompilesAsGLSLES300) {
  for (const auto& s : gl::shaders::all()) {
    EXPECT_NO_THROW({ gl::Program p(s.name, s.vertex, s.fragment); }) << s.name;
  }
}

TEST_F(GLES, ParticlesCompileAndDrawInOneCall) {
  const auto& source = gl::particleShader();
  EXPECT_NO_THROW({ gl::Program p(source.name, source.vertex, source.fragment); });
  // A local, so it is destroyed while the context still exists, before TearDown deletes it.
  gl::Renderer renderer;
  nlohmann::json doc = {
      {"objects",
       {{{"name", "Cam"}, {"position", {0, 0, -10}}, {"components", {{{"type", "Camera"}, {"background", "#202020"}}}}},
        {{"name", "Fountain"},
         {"components",
          {{{"type", "ParticleEmitter"},
            {"rate", 100},
            {"lifetime", 1.0},
            {"size", 0.8},
            {"colour", "#ff00ff"},
            {"endColour", "#ff00ff"}}}}}}}};
  Scene& s = scenes.adopt(loadScene(doc, "particles.json", services));
  frames(30);
  OffscreenTarget target;
  target.bind(270, 480);
  renderer.draw(s, 270, 480);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_GT(renderer.particles().lastCount(), 20);
  // Pixels are read from whatever is bound for reading, so the target is bound there explicitly.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
  Pixels p = readFramebuffer(270, 480);
  // The centre of 270x480, where the camera at z -10 sees the fountain at the origin. The distance
  // sums three channels: bare background #202020 gives 223 + 32 + 223 = 478, far over the limit.
  EXPECT_LT(colourDistance(p.at(135, 240), 255, 0, 255), 120) << "the fountain at the middle of the picture";
}

TEST_F(GLES, TheRendererDrawsTheTown) {
  gl::Renderer renderer;
  Scene& s = load("town.json");
  frames(3);
  OffscreenTarget target;
  target.bind(270, 480);
  gl::FrameStats st = renderer.draw(s, 270, 480);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_GT(st.instances, 20);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
  Pixels p = readFramebuffer(270, 480);
  // Written before the check, so a failing picture can still be looked at.
  writePng(artefactDir() / "gles30_town.png", p);
  EXPECT_TRUE(looksDrawn(p));
}

}  // namespace
}  // namespace heist::test
