#include "platform/render/gl/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/input/pointer.h"
#include "platform/render/camera.h"
#include "platform/render/debug_draw.h"
#include "platform/render/gl/frustum.h"
#include "platform/render/gl/particle_drawer.h"
#include "platform/render/gl/sea_tiles.h"
#include "platform/render/gl/shader_sources.h"
#include "platform/render/gl/ui_painter.h"
#include "platform/render/gl/view_math.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/scene.h"

namespace heist::gl {

namespace {

struct Item {
  ShapeKey key;
  Instance inst;
  bool seen = true;  // reaches into the view
  float top = 0.0f;  // the highest any of it reaches (world y)
  bool casts = false;
  bool moves = false;  // its object moved lately: drawn into the shadow map over the still casters' map
  bool transparent = false;
  float depth = 0.0f;
};

Program make(const shaders::Source& s) { return Program(s.name, s.vertex, s.fragment); }

// The instance's kind of shading (flags.w): which variant of the lit program draws it.
enum Kind { kWall = 0, kSea = 1, kGround = 2, kCharacter = 3, kUnlit = 4 };
float kindOf(const Material& m, const GameObject& o) {
  if (m.shader == Shader::Unlit) return kUnlit;
  switch (m.surface) {
    case Surface::Ground:
      return kGround;
    case Surface::Wall:
      return kWall;
    case Surface::Character:
      return kCharacter;
    case Surface::Auto:
      break;
  }
  if (o.compareTag("Ground")) return kGround;
  if (o.compareTag("Player")) return kCharacter;
  return kWall;
}
int kindOf(const Instance& i) { return int(i.flags.w + 0.5f); }
bool isSea(const Instance& i) { return kindOf(i) == kSea; }

}  // namespace

Renderer::Renderer()
    : shadow_(make(shaders::kShadow)),
      sky_(make(shaders::kSky)),
      lines_(make(shaders::kLines)),
      text3d_(make(shaders::kText3D)),
      font_(std::make_unique<Font>()),
      painter_(std::make_unique<ui::Painter>(*font_)),
      particles_(std::make_unique<ParticleDrawer>()) {
  for (int k = 0; k < shaders::kLitKinds; ++k)
    for (bool masked : {false, true}) lit_.push_back(make(shaders::lit(k, masked)));
  litFrame_.assign(lit_.size(), 0);
  glGenBuffers(1, &instanceBuffer_);
  geometry_ = std::make_unique<Geometry>(instanceBuffer_);

  const float sky[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &skyVao_);
  glBindVertexArray(skyVao_);
  glGenBuffers(1, &skyVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(sky), sky, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

  glGenVertexArrays(1, &dynVao_);
  glBindVertexArray(dynVao_);
  glGenBuffers(1, &dynVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &textVao_);
  glBindVertexArray(textVao_);
  glGenBuffers(1, &textVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);
}

Renderer::~Renderer() {
  geometry_.reset();
  particles_.reset();
  painter_.reset();
  font_.reset();
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteBuffers(1, &skyVbo_);
  glDeleteBuffers(1, &dynVbo_);
  glDeleteBuffers(1, &textVbo_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &dynVao_);
  glDeleteVertexArrays(1, &textVao_);
  for (GLuint fbo : {stillFbo_, moversFbo_})
    if (fbo) glDeleteFramebuffers(1, &fbo);
  for (GLuint tex : {stillTex_, moversTex_})
    if (tex) glDeleteTextures(1, &tex);
}

void Renderer::ensureShadowMap(int size) {
  if (shadowSize_ == size) return;
  stillValid_ = moversValid_ = false;
  makeDepthMap(size, stillTex_, stillFbo_);
  makeDepthMap(size, moversTex_, moversFbo_);
  shadowSize_ = size;
}

void Renderer::makeDepthMap(int size, GLuint& tex, GLuint& fbo) {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (tex) glDeleteTextures(1, &tex);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // 16 bits of depth: the sun's box is 260 units deep, so a step is 0.004 units, far finer than the bias
  // the lit shader allows; half the memory of 24 bits to clear, write and filter.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
}

void Renderer::bindInstanceRange(const MeshBuffer& mesh, size_t first) {
  // No base-instance draws in GLES 3.0: point the instance attributes at the batch's first instance.
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  for (int i = 0; i < 6; ++i)
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(first * sizeof(Instance) + sizeof(Vec4) * i));
}

void Renderer::drawBatches(const std::vector<Batch>& batches, FrameStats& stats) {
  for (const Batch& b : batches) {
    const MeshBuffer& mesh = geometry_->get(b.shape);
    bindInstanceRange(mesh, b.first);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
  }
}

FrameStats Renderer::draw(Scene& scene, int width, int height, const RenderOptions& options) {
  FrameStats stats = drawWorld(scene, width, height, options);
  drawInterface(scene, width, height, options, stats);
  return stats;
}

namespace {

// Measuring only: each pass is finished and its time added to the slot it names.
class PassClock {
 public:
  explicit PassClock(PassTimes* times) : times_(times), since_(Clock::now()) {}
  void took(double PassTimes::*slot) {
    if (!times_) return;
    glFinish();
    const Clock::time_point now = Clock::now();
    times_->*slot += std::chrono::duration<double, std::milli>(now - since_).count();
    since_ = now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  PassTimes* times_;
  Clock::time_point since_;
};

}  // namespace

FrameStats Renderer::drawWorld(Scene& scene, int width, int height, const RenderOptions& options) {
  FrameStats stats;
  Frame f;
  ++frameNumber_;
  PassClock clock(options.times);
  beginFrame(f, width, height);
  clock.took(&PassTimes::clear);
  if (setUpView(f, scene, options)) {
    gatherPieces(f, scene, options, stats);
    clock.took(&PassTimes::gather);
    if (f.sunShadows) shadowPass(f, stats, options.shadowMapSize);
    clock.took(&PassTimes::shadow);
    opaquePass(f, stats);
    clock.took(&PassTimes::opaque);
    // The sky after the opaque pieces, only where none lies: a fill-bound GPU shades each pixel once.
    skyPass(f, stats);
    clock.took(&PassTimes::sky);
    transparentPass(f, stats);
    clock.took(&PassTimes::transparent);
    stats.drawCalls += particles_->draw(scene, f.view, f.viewProj);
    clock.took(&PassTimes::effects);
    labelPass(f, scene, stats);
    if (options.debug && !options.debug->empty()) debugPass(f, *options.debug, stats);
    clock.took(&PassTimes::labels);
  }
  glBindVertexArray(0);
  return stats;
}

void Renderer::drawInterface(Scene& scene, int width, int height, const RenderOptions& options, FrameStats& stats) {
  PassClock clock(options.times);
  glViewport(0, 0, width, height);
  interfacePass(scene, width, height, options, stats);
  glBindVertexArray(0);
  clock.took(&PassTimes::interface);
}

void Renderer::beginFrame(Frame& f, int width, int height) {
  f.width = width;
  f.height = height;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &f.target);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glClearColor(0.5f, 0.72f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool Renderer::setUpView(Frame& f, Scene& scene, const RenderOptions& options) {
  Camera* cam = Camera::main(scene);
  if (cam == nullptr) return false;
  f.time = static_cast<float>(scene.time().time);
  const GameObject& co = cam->object();
  f.camPos = co.position();
  f.camFwd = glm::normalize(co.forward());
  f.camRight = glm::normalize(co.right());
  const float aspect = f.height > 0 ? float(f.width) / float(f.height) : 1.0f;
  f.view = viewOf(*cam);
  f.proj = projectionOf(*cam, aspect);
  f.viewProj = f.proj * f.view;
  f.farClip = cam->farClip;
  // Sky: deeper above, hazy toward the horizon; the fog fades into the same haze.
  const Vec3 bg(cam->background);
  f.skyTop = bg * 0.82f;
  f.skyLow = glm::mix(bg, Vec3(1.0f), 0.35f);

  // Where the camera looks at the ground: the centre of the sun's shadow box and of the default sea.
  if (f.camFwd.y < -0.05f) f.reach = std::clamp(-f.camPos.y / f.camFwd.y, 5.0f, 80.0f);
  f.focus = f.camPos + f.camFwd * f.reach;

  // The sun.
  Light* sun = Light::sun(scene);
  f.toSun = glm::normalize(Vec3(0.3f, 1.0f, -0.4f));
  f.sunColour = Vec3(1.0f, 0.96f, 0.9f);
  f.ambient = Vec3(0.45f, 0.5f, 0.6f);
  if (sun) {
    if (glm::length(sun->direction) > 1e-6f) f.toSun = -glm::normalize(sun->direction);
    f.sunColour = Vec3(sun->colour) * sun->intensity;
    f.ambient = Vec3(sun->ambient);
  }
  f.sunShadows = options.shadows && sun && sun->shadows;
  // The sun's box moves in steps: its size in steps of 5 units, its centre on a grid of whole texels of
  // the map, 32 on a side, in the sun's own frame. A camera that follows the robber so leaves the box, and
  // so the map of what stands still, unchanged for many frames; and what stands still never shimmers as
  // the box moves, since it moves by whole texels. The box is a step wider all round than the view needs,
  // so that the view's ground stays inside it wherever the centre rounds to.
  const int mapSize = std::max(options.shadowMapSize, 1);
  const float needed = std::clamp(f.reach * 0.9f, 15.0f, 60.0f);
  float radius = 5.0f * std::ceil(needed / 5.0f);
  const float step = 32.0f * 2.0f * radius / float(mapSize);
  radius += step;
  const Vec3 lightUp = std::abs(f.toSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Mat4 sunFrame = glm::lookAt(Vec3(0.0f), -f.toSun, lightUp);
  Vec3 centre = Vec3(sunFrame * Vec4(f.focus, 1.0f));
  // Along the sun's rays the box reaches far past all that can cast (1 to 260 units from the sun's eye,
  // 120 from the centre): there coarser steps cost no detail.
  const Vec3 grid(step, step, 8.0f);
  centre = glm::round(centre / grid) * grid;
  const Vec3 snapped = Vec3(glm::inverse(sunFrame) * Vec4(centre, 1.0f));
  const Mat4 lightView = glm::lookAt(snapped + f.toSun * 120.0f, snapped, lightUp);
  const Mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 1.0f, 260.0f);
  f.lightViewProj = lightProj * lightView;
  return true;
}

void Renderer::gatherPieces(Frame& f, Scene& scene, const RenderOptions& options, FrameStats& stats) {
  std::vector<Item> items;
  // What lies wholly outside the view is not drawn, and what lies outside the sun's box casts nothing
  // there: the GL need not transform either.
  const Frustum view(f.viewProj), sunBox(f.lightViewProj);
  // The sea: a scene may mark one renderer as its sea, whose top surface and colour the sea takes; it is
  // drawn like the renderer's own, in tiles, so that its colour can change (a renewed world) while what
  // lies beneath stays hidden and unshaded.
  float seaLevel = options.seaLevel;
  Vec4 seaColour = options.seaColour;
  const GameObject* mask = nullptr;
  for (const auto& up : scene.objects()) {
    const GameObject& o = *up;
    if (o.destroyed() || o.isTemplate() || !o.activeInHierarchy()) continue;
    const auto renderers = o.getAll<MeshRenderer>();
    if (renderers.empty()) continue;
    const bool moves = movedLately(o);
    for (MeshRenderer* r : renderers) {
      if (!r->visible()) continue;
      const Mat4 world = o.localToWorld();
      if (r->sea) {
        const Mat4 model = world * glm::scale(Mat4(1.0f), r->size);
        seaLevel = model[3].y;
        if (r->mesh != MeshKind::Plane)
          seaLevel += 0.5f * (std::abs(model[0].y) + std::abs(model[1].y) + std::abs(model[2].y));
        if (const MaterialRef& m = r->material()) seaColour = m->colour;
        continue;
      }
      auto add = [&](MeshKind kind, const Vec3& size, const Mat4& local, const MaterialRef& mat) {
        Material fallback;
        const Material& m = mat ? *mat : fallback;
        Vec3 scale;
        ShapeKey key = shapeFor(kind, size, &scale);
        Mat4 model = world * local * glm::scale(Mat4(1.0f), scale);
        if (m.shader == Shader::Mask) {
          if (!mask) {
            mask = &o;
            f.maskWorld = model;
          }
          return;
        }
        Item it;
        it.key = key;
        it.inst.model = model;
        it.inst.colour = m.colour;
        it.inst.flags = Vec4(r->receiveShadows ? 1.0f : 0.0f, r->cutByMask ? 1.0f : 0.0f, 0.0f, kindOf(m, o));
        it.transparent = m.shader == Shader::Transparent || m.colour.w < 0.999f;
        // The ground has nothing beneath it to shade: it stays out of the shadow map, which it would fill.
        it.casts = r->castShadows && !it.transparent && m.shader != Shader::Unlit &&
                   std::abs(it.inst.flags.w - float(kGround)) > 0.5f;
        it.depth = glm::dot(Vec3(model[3]) - f.camPos, f.camFwd);
        const Vec3 centre(model[3]);
        const float radius = boundingRadius(model);
        it.top = centre.y + 0.5f * (std::abs(model[0].y) + std::abs(model[1].y) + std::abs(model[2].y));
        it.seen = view.reaches(centre, radius);
        it.casts = it.casts && f.sunShadows && sunBox.reaches(centre, radius);
        it.moves = moves;
        if (it.seen || it.casts) items.push_back(it);
      };
      const auto& mats = r->materials();
      if (r->model) {
        for (const ModelPart& part : r->model->parts) {
          Mat4 local = glm::translate(Mat4(1.0f), part.position) * glm::mat4_cast(normalisedOrIdentity(part.rotation));
          MaterialRef mat = part.slot >= 0 && size_t(part.slot) < mats.size() ? mats[part.slot] : nullptr;
          add(part.mesh, part.size, local, mat);
        }
      } else {
        add(r->mesh, r->size, Mat4(1.0f), r->material());
      }
    }
  }
  forgetVanished();
  // The mask sphere cuts only once it has grown to something.
  if (mask) {
    const float s = std::min(
        {glm::length(Vec3(f.maskWorld[0])), glm::length(Vec3(f.maskWorld[1])), glm::length(Vec3(f.maskWorld[2]))});
    f.maskOn = s > 0.05f;
  }

  f.defaultSea = true;
  f.seaLevel = seaLevel;
  if (f.camPos.y > seaLevel) {
    // Seen from above, the renderer's own sea hides all that lies wholly beneath it, and what such a piece
    // would shade lies lower still: neither drawn nor casting (a software rasteriser with multisampling
    // shades every fragment a piece covers, hidden or not).
    std::erase_if(items, [&](const Item& i) { return i.top < seaLevel; });
  }
  {
    // The renderer's own sea, in tiles over the part of its plane in view; none inside an island's ground.
    // Flat (no swell: the tiles of a plane could only bob as a whole), so that it hides what lies beneath.
    std::vector<Mat4> boxes;
    for (const Item& i : items)
      if (i.key.kind == MeshKind::Box && !i.transparent && !(f.maskOn && i.inst.flags.y > 0.5f))
        boxes.push_back(i.inst.model);
    const SeaTiles tiles = seaTiles(f.viewProj, seaLevel, boxes, f.camPos);
    stats.seaTiles = int(tiles.centres.size());
    for (const Vec2& c : tiles.centres) {
      Item sea;
      sea.key = {MeshKind::Plane, 0};
      sea.inst.model = glm::translate(Mat4(1.0f), Vec3(c.x, seaLevel, c.y)) *
                       glm::scale(Mat4(1.0f), Vec3(tiles.size, 1.0f, tiles.size));
      sea.inst.colour = seaColour;
      sea.inst.flags = Vec4(1.0f, 0.0f, 0.0f, kSea);
      sea.depth = glm::dot(Vec3(c.x, seaLevel, c.y) - f.camPos, f.camFwd);
      items.push_back(sea);
    }
  }
  // Opaque pieces by kind of surface and shape, so that each shape of a kind is one instanced draw with its
  // kind's program; the ground after the rest and the sea last, since they lie behind nearly everything and
  // early depth rejection then spares most of their pixels (a fill-bound GPU shades each pixel about once).
  // Inside a draw the pieces go from near to far, for the same reason. See-through pieces from far to near.
  std::vector<Item*> opaque, clear;
  for (Item& it : items) (it.transparent ? clear : opaque).push_back(&it);
  std::vector<Item*> opaqueSeen;
  for (Item* it : opaque)
    if (it->seen) opaqueSeen.push_back(it);
  // While the mask is grown, the pieces it may cut come first in their layer, apart, so that they are drawn
  // with the program that can cut and the rest without. On the ground, the higher surfaces (grass, paths)
  // before the lower ones they lie on, so the lower ones' hidden pixels are rejected before they are shaded.
  const bool maskOn = f.maskOn;
  auto masked = [maskOn](const Item* i) { return maskOn && i->inst.flags.y > 0.5f; };
  auto layer = [](const Item* i) { return isSea(i->inst) ? 2 : kindOf(i->inst) == kGround ? 1 : 0; };
  auto top = [](const Item* i) { return i->inst.model[3].y + 0.5f * glm::length(Vec3(i->inst.model[1])); };
  std::stable_sort(opaque.begin(), opaque.end(), [&](const Item* a, const Item* b) {
    const int la = layer(a), lb = layer(b);
    if (la != lb) return la < lb;
    const bool ma = masked(a), mb = masked(b);
    if (ma != mb) return ma;
    if (la == 1 && std::abs(top(a) - top(b)) > 1e-3f) return top(a) > top(b);
    const int ka = kindOf(a->inst), kb = kindOf(b->inst);
    if (ka != kb) return ka < kb;
    if (!(a->key == b->key)) return a->key < b->key;
    return a->depth < b->depth;
  });
  std::stable_sort(clear.begin(), clear.end(), [](const Item* a, const Item* b) { return a->depth > b->depth; });
  instances_.clear();
  // `casters`: 0 every piece of the list, 1 only the still casters, 2 only the moving ones.
  auto batchUp = [&](const std::vector<Item*>& list, std::vector<Batch>& out, int casters) {
    const bool castersOnly = casters != 0;
    for (const Item* it : list) {
      if (castersOnly && (!it->casts || it->moves != (casters == 2))) continue;
      const int kind = castersOnly ? kWall : kindOf(it->inst);
      const bool cut = !castersOnly && masked(it);
      if (out.empty() || !(out.back().shape == it->key) || out.back().kind != kind || out.back().masked != cut ||
          out.back().first + out.back().count != instances_.size())
        out.push_back({it->key, instances_.size(), 0, kind, cut});
      instances_.push_back(it->inst);
      ++out.back().count;
    }
  };
  batchUp(opaqueSeen, f.opaque, 0);
  std::erase_if(clear, [](const Item* i) { return !i->seen; });
  batchUp(clear, f.clear, 0);
  if (f.sunShadows) {
    batchUp(opaque, f.casters, 1);
    batchUp(opaque, f.movers, 2);
  }
  f.sunShadows = f.sunShadows && !(f.casters.empty() && f.movers.empty());
  for (auto& b : f.casters) stats.shadowCasters += int(b.count);
  for (auto& b : f.movers) stats.shadowMovers += int(b.count);
  stats.shadowCasters += stats.shadowMovers;
  // What the shadow map shows: the sun's box and every caster's shape and place, the still ones apart from
  // the moving ones. The still casters' map is drawn again only when they or the box change (the box moves
  // in steps with the camera); the moving ones are drawn over a copy of it when they move.
  if (f.sunShadows) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
      const auto* b = static_cast<const unsigned char*>(data);
      for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(&f.lightViewProj, sizeof(f.lightViewProj));
    mix(&options.shadowMapSize, sizeof(options.shadowMapSize));
    auto mixAll = [&](const std::vector<Batch>& batches) {
      for (const Batch& b : batches) {
        mix(&b.shape, sizeof(b.shape));
        for (size_t i = b.first; i < b.first + b.count; ++i) mix(&instances_[i].model, sizeof(Mat4));
      }
    };
    mixAll(f.casters);
    f.stillKey = h;
    mixAll(f.movers);
    f.moversKey = h;
  }
  stats.instances = int(opaqueSeen.size() + clear.size()) - stats.seaTiles;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
               GL_STREAM_DRAW);
}

void Renderer::shadowPass(Frame& f, FrameStats& stats, int shadowMapSize) {
  ensureShadowMap(shadowMapSize);
  const bool redrawStill = !stillValid_ || stillDrawnFor_ != f.stillKey;
  const bool redrawMovers = !f.movers.empty() && (redrawStill || !moversValid_ || moversDrawnFor_ != f.moversKey);
  f.shadowTex = f.movers.empty() ? stillTex_ : moversTex_;
  if (!redrawStill && !redrawMovers) return;  // the maps already show these casters
  auto begin = [&](GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    shadow_.use();
    shadow_.set("uLightViewProj", f.lightViewProj);
  };
  if (redrawStill) {
    begin(stillFbo_);
    glClear(GL_DEPTH_BUFFER_BIT);
    drawBatches(f.casters, stats);
    stillDrawnFor_ = f.stillKey;
    stillValid_ = true;
    stats.shadowStillDrawn = true;
  }
  if (redrawMovers) {
    // A copy of the still casters' map, the moving ones drawn over it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, moversFbo_);
    glDepthMask(GL_TRUE);
    glBlitFramebuffer(0, 0, shadowSize_, shadowSize_, 0, 0, shadowSize_, shadowSize_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    begin(moversFbo_);
    drawBatches(f.movers, stats);
    moversDrawnFor_ = f.moversKey;
    moversValid_ = true;
  }
  stats.shadowDrawn = true;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(f.target));
  glViewport(0, 0, f.width, f.height);
}

bool Renderer::movedLately(const GameObject& o) {
  // Frames an object that stopped still counts as moving: a robber that pauses between steps is not worth
  // redrawing every still caster for, twice.
  constexpr unsigned kSettle = 30;
  const Mat4 world = o.localToWorld();
  auto [it, fresh] = motion_.try_emplace(&o);
  Motion& m = it->second;
  if (fresh) {
    m.world = world;
    m.lastMoved = frameNumber_ - kSettle;
  } else if (m.world != world) {
    m.world = world;
    m.lastMoved = frameNumber_;
  }
  m.seen = frameNumber_;
  return frameNumber_ - m.lastMoved < kSettle;
}

void Renderer::forgetVanished() {
  size_t seen = 0;
  for (const auto& [o, m] : motion_) seen += m.seen == frameNumber_;
  if (motion_.size() > 2 * seen + 64)
    std::erase_if(motion_, [this](const auto& e) { return e.second.seen != frameNumber_; });
}

void Renderer::setLitUniforms(Program& p, const Frame& f) {
  p.use();
  p.set("uViewProj", f.viewProj);
  p.set("uLightViewProj", f.lightViewProj);
  p.set("uTime", f.time);
  p.set("uSunDir", f.toSun);
  p.set("uSunColour", f.sunColour);
  p.set("uAmbient", f.ambient);
  p.set("uCamPos", f.camPos);
  p.set("uCamForward", f.camFwd);
  p.set("uFogColour", f.skyLow);
  p.set("uFogStart", f.farClip * 0.45f);
  p.set("uFogEnd", f.farClip * 0.98f);
  p.set("uShadowsOn", f.sunShadows ? 1.0f : 0.0f);
  p.set("uShadowTexel", shadowSize_ > 0 ? 1.0f / shadowSize_ : 0.0f);
  p.set("uShadowMap", 1);
  if (f.maskOn) {
    p.set("uMaskInv", glm::inverse(f.maskWorld));
    p.set("uMaskDepth", glm::dot(Vec3(f.maskWorld[3]) - f.camPos, f.camFwd));
  }
  p.set("uMaskOn", f.maskOn ? 1.0f : 0.0f);
}

Program& Renderer::litFor(const Frame& f, const Batch& b) {
  const size_t i = size_t(b.kind) * 2 + (b.masked ? 1 : 0);
  Program& p = lit_[i];
  // Each variant gets the frame's uniforms when first used in it.
  if (litFrame_[i] != frameNumber_) {
    litFrame_[i] = frameNumber_;
    setLitUniforms(p, f);
  }
  return p;
}

void Renderer::drawLit(const Frame& f, const std::vector<Batch>& batches, FrameStats& stats) {
  Program* current = nullptr;
  for (const Batch& b : batches) {
    Program* want = &litFor(f, b);
    if (want != current) {
      want->use();
      current = want;
    }
    const MeshBuffer& mesh = geometry_->get(b.shape);
    bindInstanceRange(mesh, b.first);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
  }
}

void Renderer::opaquePass(const Frame& f, FrameStats& stats) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The shapes wind counter-clockwise seen from outside; the game's left-handed view shows that as
  // clockwise on the screen.
  glFrontFace(GL_CW);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, f.shadowTex ? f.shadowTex : stillTex_);
  glActiveTexture(GL_TEXTURE0);
  drawLit(f, f.opaque, stats);
}

bool Renderer::skyBox(const Frame& f, int box[4]) const {
  box[0] = 0;
  box[1] = 0;
  box[2] = f.width;
  box[3] = f.height;
  // Only the game's own sea, which reaches past the far plane all round, is known to hide the sky below the
  // horizon; and only from above it.
  const float lowest = f.seaLevel - 0.25f;  // below the swell's troughs
  if (!f.defaultSea || f.camPos.y <= lowest) return true;
  // The sky shows where the far plane lies above the sea: a view ray that reaches the far plane above the
  // sea never met it on the way. That part of the far plane, clipped by the sea's level, and its box on
  // the screen.
  const Mat4 toWorld = glm::inverse(f.viewProj);
  Vec3 corner[4];
  const Vec2 ndc[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    const Vec4 w = toWorld * Vec4(ndc[i], 1.0f, 1.0f);
    corner[i] = Vec3(w) / w.w;
  }
  float x0 = 2.0f, y0 = 2.0f, x1 = -2.0f, y1 = -2.0f;
  auto take = [&](const Vec3& p) {
    const Vec4 c = f.viewProj * Vec4(p, 1.0f);
    const float x = c.x / c.w, y = c.y / c.w;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  };
  for (int i = 0; i < 4; ++i) {
    const Vec3 &a = corner[i], &b = corner[(i + 1) % 4];
    if (a.y > lowest) take(a);
    if ((a.y > lowest) != (b.y > lowest)) take(a + (b - a) * ((lowest - a.y) / (b.y - a.y)));
  }
  if (x1 < x0) return false;
  // To pixels, a pixel wider all round.
  auto px = [](float v, int size) { return std::clamp(int(std::floor((v * 0.5f + 0.5f) * size)), 0, size); };
  box[0] = std::max(px(x0, f.width) - 1, 0);
  box[1] = std::max(px(y0, f.height) - 1, 0);
  box[2] = std::min(px(x1, f.width) + 2, f.width) - box[0];
  box[3] = std::min(px(y1, f.height) + 2, f.height) - box[1];
  return box[2] > 0 && box[3] > 0;
}

void Renderer::skyPass(const Frame& f, FrameStats& stats) {
  // Only over the part of the screen where the sky can show: looking down on the island, often none.
  int box[4];
  if (!skyBox(f, box)) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(box[0], box[1], box[2], box[3]);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  sky_.use();
  sky_.set("uTop", f.skyTop);
  sky_.set("uBottom", f.skyLow);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++stats.drawCalls;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

void Renderer::transparentPass(const Frame& f, FrameStats& stats) {
  if (f.clear.empty()) return;
  // The lit programs keep the uniforms the opaque pass gave them.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawLit(f, f.clear, stats);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
}

void Renderer::labelPass(const Frame& f, Scene& scene, FrameStats& stats) {
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  // Price labels: every glyph of every label in one buffer, one draw.
  std::vector<float> text;
  for (TextMesh* t : scene.findAll<TextMesh>()) {
    if (!t->object().activeInHierarchy() || t->text().empty()) continue;
    const GameObject& o = t->object();
    const Mat4 w = o.localToWorld();
    Vec3 right = Vec3(w[0]), upv = Vec3(w[1]);
    // Readable from where the camera stands: the text runs left to right on the screen.
    if (glm::dot(right, f.camRight) < 0.0f) right = -right;
    const Vec3 origin(w[3]);
    const float em = t->size / font_->capHeight();
    float lineWidth = 0.0f;
    auto quads = font_->layout(t->text(), &lineWidth);
    const float x0 = t->align == TextAlign::Left ? 0.0f : t->align == TextAlign::Right ? -lineWidth : -lineWidth * 0.5f;
    const float top = font_->ascent() - font_->capHeight() * 0.5f;  // baseline sits half a capital below
    auto corner = [&](float ex, float ey, float u, float v) {
      Vec3 p = origin + right * ((x0 + ex) * em) + upv * ((top - ey) * em);
      text.insert(text.end(), {p.x, p.y, p.z, u, v, t->colour.x, t->colour.y, t->colour.z, t->colour.w});
    };
    for (const auto& q : quads) {
      corner(q.min.x, q.min.y, q.uvMin.x, q.uvMin.y);
      corner(q.max.x, q.min.y, q.uvMax.x, q.uvMin.y);
      corner(q.max.x, q.max.y, q.uvMax.x, q.uvMax.y);
      corner(q.min.x, q.min.y, q.uvMin.x, q.uvMin.y);
      corner(q.max.x, q.max.y, q.uvMax.x, q.uvMax.y);
      corner(q.min.x, q.max.y, q.uvMin.x, q.uvMax.y);
    }
  }
  if (text.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  text3d_.use();
  text3d_.set("uViewProj", f.viewProj);
  glBindTexture(GL_TEXTURE_2D, font_->texture());
  text3d_.set("uFont", 0);
  glBindVertexArray(textVao_);
  glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(text.size() * sizeof(float)), text.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(text.size() / 9));
  ++stats.drawCalls;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Renderer::debugPass(const Frame& f, const DebugDraw& debug, FrameStats& stats) {
  // Debug lines and wire spheres, over everything.
  std::vector<float> lines;
  auto vertex = [&](const Vec3& p, const Vec4& c) { lines.insert(lines.end(), {p.x, p.y, p.z, c.x, c.y, c.z, c.w}); };
  for (const auto& l : debug.lines()) {
    vertex(l.from, l.colour);
    vertex(l.to, l.colour);
  }
  constexpr int kSeg = 24;
  for (const auto& s : debug.spheres()) {
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < kSeg; ++i) {
        auto at = [&](int k) {
          float a = 6.2831853f * k / kSeg;
          Vec3 d(std::cos(a), std::sin(a), 0.0f);
          if (axis == 1) d = Vec3(d.x, 0.0f, d.y);
          if (axis == 2) d = Vec3(0.0f, d.x, d.y);
          return s.centre + d * s.radius;
        };
        vertex(at(i), s.colour);
        vertex(at(i + 1), s.colour);
      }
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  lines_.use();
  lines_.set("uViewProj", f.viewProj);
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(float)), lines.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 7));
  ++stats.drawCalls;
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void Renderer::interfacePass(Scene& scene, int width, int height, const RenderOptions& options, FrameStats& stats) {
  // The interface, over the world.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  ui::PaintStats ps = painter_->draw(scene, width, height, options.pointer, options.ads, options.input);
  stats.drawCalls += ps.drawCalls;
  stats.uiQuads = ps.quads;
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace heist::gl
