// Draws a scene with OpenGL: the sky, every visible mesh renderer in instanced batches (one draw call per
// shape and pass), the sun's shadow map, the sea, the 3D price labels, the view-clearing cut of the mask
// sphere, debug lines, then the interface on top. Owned by the window (or a test or benchmark) and used
// only while its GL context is current.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl/font.h"
#include "platform/render/gl/geometry.h"
#include "platform/render/gl/shader.h"
#include "platform/scene/math.h"

namespace heist {

class Scene;
class GameObject;
class DebugDraw;
class PointerDevice;
class AdsSdk;
class Input;
namespace ui {
class Painter;
}

namespace gl {

class ParticleDrawer;

struct FrameStats {
  int drawCalls = 0;
  int instances = 0;  // mesh pieces drawn in the main pass (the renderer's own sea apart)
  int seaTiles = 0;   // tiles of the renderer's own sea drawn
  int shadowCasters = 0;
  int shadowMovers = 0;           // of those, the ones that moved lately (drawn over a copy of the still ones' map)
  bool shadowDrawn = false;       // the shadow map was drawn this frame (not kept from an earlier one)
  bool shadowStillDrawn = false;  // the still casters' part of it was
  int uiQuads = 0;
};

// Milliseconds each part of a frame took, with the GL finished after each so that the time is the
// rasteriser's too. Only for measuring: the finishes stall the pipeline.
struct PassTimes {
  double clear = 0, gather = 0, shadow = 0, opaque = 0, sky = 0, transparent = 0, effects = 0, labels = 0,
         interface = 0;
  double resolve = 0;  // the multisample resolve (the window's)
};

struct RenderOptions {
  const DebugDraw* debug = nullptr;        // lines and wire spheres to draw, or none
  const PointerDevice* pointer = nullptr;  // the joystick to draw while a drag is under way
  const AdsSdk* ads = nullptr;             // the banner and interstitial over the game
  const Input* input = nullptr;            // a scripted drag's joystick, when the device is idle
  PassTimes* times = nullptr;              // when set, each pass is timed (and finished) into it
  bool shadows = true;
  int shadowMapSize = 1024;
  // Where the sea lies when the scene has no sea renderer of its own (MeshRenderer::sea).
  float seaLevel = -0.35f;
  Vec4 seaColour{0.12f, 0.52f, 0.78f, 1.0f};
};

class Renderer {
 public:
  // Compiles the shaders and loads the font; throws ShaderError or std::runtime_error on failure.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the framebuffer now bound, `width` x `height` pixels: the world, then the interface over it.
  FrameStats draw(Scene& scene, int width, int height, const RenderOptions& options = {});
  // The two halves of draw(), for a window that draws the world multisampled and the interface (smooth by
  // its own shading) after the resolve, into the plain picture: each into the framebuffer then bound.
  FrameStats drawWorld(Scene& scene, int width, int height, const RenderOptions& options = {});
  void drawInterface(Scene& scene, int width, int height, const RenderOptions& options, FrameStats& stats);
  Font& font() { return *font_; }
  const ParticleDrawer& particles() const { return *particles_; }

 private:
  struct Batch {
    ShapeKey shape;
    size_t first = 0, count = 0;
    int kind = 0;         // the kind of surface: which variant of the lit program draws it
    bool masked = false;  // its pieces may be cut by the view-clearing mask (grown this frame)
  };
  // What every pass of one frame shares: the camera, the sun, the gathered pieces in their batches.
  struct Frame {
    int width = 0, height = 0;
    GLint target = 0;  // the framebuffer the frame is drawn into
    float time = 0.0f;
    Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
    Vec3 camPos{0.0f}, camFwd{0.0f, 0.0f, 1.0f}, camRight{1.0f, 0.0f, 0.0f};
    float farClip = 150.0f;
    float reach = 30.0f;  // how far ahead the view meets the ground
    Vec3 focus{0.0f};     // where it does: the centre of the shadow box and of the default sea
    Vec3 skyTop{0.0f}, skyLow{0.0f};
    Vec3 toSun{0.0f, 1.0f, 0.0f}, sunColour{1.0f}, ambient{0.5f};
    Mat4 lightViewProj{1.0f};
    bool sunShadows = false;
    uint64_t stillKey = 0;   // what the still casters' map must show (sun's box, still casters)
    uint64_t moversKey = 0;  // and the map with the moving ones over it
    GLuint shadowTex = 0;    // the map the lit pieces sample
    bool maskOn = false;
    bool defaultSea = false;  // the sea is the renderer's own, at seaLevel
    float seaLevel = 0.0f;
    Mat4 maskWorld{1.0f};
    std::vector<Batch> opaque, casters, movers, clear;
  };

  // The passes of a frame, in the order draw() runs them.
  void beginFrame(Frame& f, int width, int height);
  bool setUpView(Frame& f, Scene& scene, const RenderOptions& options);
  void gatherPieces(Frame& f, Scene& scene, const RenderOptions& options, FrameStats& stats);
  void shadowPass(Frame& f, FrameStats& stats, int shadowMapSize);
  void opaquePass(const Frame& f, FrameStats& stats);
  void skyPass(const Frame& f, FrameStats& stats);
  void transparentPass(const Frame& f, FrameStats& stats);
  void labelPass(const Frame& f, Scene& scene, FrameStats& stats);
  void debugPass(const Frame& f, const DebugDraw& debug, FrameStats& stats);
  void interfacePass(Scene& scene, int width, int height, const RenderOptions& options, FrameStats& stats);

  void ensureShadowMap(int size);
  void makeDepthMap(int size, GLuint& tex, GLuint& fbo);
  // Whether the object's place changed in the last frames (noted each frame it is drawn).
  bool movedLately(const GameObject& o);
  void forgetVanished();  // lets go of the places of objects no longer drawn
  // The screen box (x, y, width, height in pixels) where the sky can show; false where it cannot at all.
  bool skyBox(const Frame& f, int box[4]) const;
  void drawBatches(const std::vector<Batch>& batches, FrameStats& stats);
  void bindInstanceRange(const MeshBuffer& mesh, size_t first);

  void setLitUniforms(Program& p, const Frame& f);
  // The lit variant for a batch, with this frame's uniforms.
  Program& litFor(const Frame& f, const Batch& b);
  // Draws lit batches, each with the program it needs: the masked variant only while the mask cuts.
  void drawLit(const Frame& f, const std::vector<Batch>& batches, FrameStats& stats);

  std::vector<Program> lit_;        // by kind of surface, each plain and with the mask's cut
  std::vector<unsigned> litFrame_;  // the frame each variant last got its uniforms in
  unsigned frameNumber_ = 0;
  Program shadow_, sky_, lines_, text3d_;
  std::unique_ptr<Font> font_;
  std::unique_ptr<ui::Painter> painter_;
  std::unique_ptr<ParticleDrawer> particles_;
  GLuint instanceBuffer_ = 0;
  std::unique_ptr<Geometry> geometry_;
  GLuint skyVao_ = 0, skyVbo_ = 0;
  GLuint dynVao_ = 0, dynVbo_ = 0;    // debug lines
  GLuint textVao_ = 0, textVbo_ = 0;  // 3D labels
  // The sun's shadow map of the still casters, and a copy of it with the moving ones drawn over.
  GLuint stillFbo_ = 0, stillTex_ = 0, moversFbo_ = 0, moversTex_ = 0;
  int shadowSize_ = 0;
  uint64_t stillDrawnFor_ = 0, moversDrawnFor_ = 0;  // the keys of what each map shows
  bool stillValid_ = false, moversValid_ = false;
  struct Motion {
    Mat4 world{1.0f};
    unsigned lastMoved = 0, seen = 0;  // frame numbers
  };
  std::unordered_map<const GameObject*, Motion> motion_;
  std::vector<Instance> instances_;
};

}  // namespace gl
}  // namespace heist
