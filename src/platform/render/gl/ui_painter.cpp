/*
 * Turns a scene's interface elements into triangles and draws them together. draw() first gives
 * the UI system the screen size, then scales each element's rectangle by its Presence and appends
 * quads through rect() and text(). The joystick and the screen-owned ads are appended after the
 * elements, and flush() uploads the shared vertices_ and empties it. Nothing is sorted here, so
 * the order of the calls decides what covers what.
 */
#include "platform/render/gl/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/ads_sdk.h"
#include "platform/input/input.h"
#include "platform/input/pointer.h"
#include "platform/render/gl/shader_sources.h"
#include "platform/scene/scene.h"
#include "platform/ui/animator.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"

namespace heist::ui {

namespace {
// Floats per vertex. The attribute sizes in the constructor, the lists written by rect() and
// text(), and the vertex count in flush() must all agree with it; a quad is 6 vertices, so 84
// floats.
constexpr int kFloats = 14;  // pos 2, local 2, half 2, colour 4, shape 4

// Rises from 0 at t = 0 to 1 at t = 1, passing 1 on the way, so a pop-in overshoots before it
// settles: at t = 0.5, u is -0.5 and the result is 1 - 0.325 + 0.4 = 1.075.
float easeOutBack(float t) {
  const float c = 1.6f;
  float u = t - 1.0f;
  return 1.0f + (c + 1.0f) * u * u * u + c * u * u;
}
}  // namespace

Shape shapeOfImage(std::string_view name) {
  if (name == "circle") return Shape::Disc;
  if (name == "ring") return Shape::Ring;
  if (name == "cross") return Shape::Cross;
  if (name == "arrow") return Shape::Arrow;
  if (name == "coin") return Shape::Coin;
  return Shape::RoundedRect;
}

// Walks from the element up to its root, multiplying the effects of every animator met, so a
// fading panel also fades its buttons. Each animated ancestor with a rectangle overwrites the
// origin, which is why the outermost one wins.
Presence presenceOf(const UIRect& element, const UISystem* ui) {
  Presence p;
  for (const GameObject* o = &element.object(); o; o = o->parent()) {
    bool moves = false;
    for (Animator* a : o->getAll<Animator>()) {
      if (a->hasGo()) {
        float s = std::clamp(a->showAmount(), 0.0f, 1.0f);
        // Opacity runs ahead of size and is full once s reaches two thirds; s = 0.4 gives 0.6.
        p.alpha *= std::min(1.0f, s * 1.5f);
        p.scale *= std::max(0.0f, easeOutBack(s));
        moves = true;
      }
      if (a->pulsing()) {
        float t = std::clamp(a->pulseProgress(), 0.0f, 1.0f);
        // Half a sine wave: the factor peaks at 1.25 midway through the pulse and is back at 1
        // when it ends, so the size does not jump.
        p.scale *= 1.0f + 0.25f * std::sin(t * 3.14159265f);
        moves = true;
      }
    }
    if (moves && ui)
      if (const UIRect* r = o->get<UIRect>()) {
        p.origin = ui->rectOf(*r).centre();
        p.hasOrigin = true;
      }
  }
  return p;
}

// The height limit comes after the width limit and can only shrink the line further, so both hold.
// A 48-unit font at px 0.5 and scale 1 starts at 24 pixels; with emWidth 10 that is 240 wide, so a
// box 200 by 40 brings it down to 20 pixels and a width of 200.
LabelLine fitLabel(float fontSize, float px, float scale, int align, float emWidth, Vec2 boxMin, Vec2 boxMax) {
  const Vec2 box = glm::max(boxMax - boxMin, Vec2(0.0f));
  LabelLine line;
  line.pixels = std::max(0.0f, fontSize * px * scale);
  if (emWidth * line.pixels > box.x && emWidth > 0.0f) line.pixels = box.x / emWidth;
  line.pixels = std::min(line.pixels, box.y);
  line.width = emWidth * line.pixels;
  const float x = align == 0   ? boxMin.x
                  : align == 2 ? boxMax.x - line.width
                               : (boxMin.x + boxMax.x - line.width) * 0.5f;
  line.leftCentre = Vec2(x, (boxMin.y + boxMax.y) * 0.5f);
  return line;
}

Painter::Painter(gl::Font& font)
    : font_(font), program_(gl::shaders::kUI.name, gl::shaders::kUI.vertex, gl::shaders::kUI.fragment) {
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  // glVertexAttribPointer records the buffer bound at the time it is called, so vbo_ has to be
  // bound before the loop.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const int stride = kFloats * sizeof(float);
  const int sizes[] = {2, 2, 2, 4, 4};
  int offset = 0;
  for (int i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
    offset += sizes[i];
  }
  glBindVertexArray(0);
}

Painter::~Painter() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

// half carries the true half size while the corners and local reach one pixel further: a 200 by
// 100 rectangle sends half (100, 50) with corners at local (101, 51). A transparent, empty or
// inverted rectangle adds nothing.
void Painter::rect(Vec2 min, Vec2 max, Vec4 colour, Shape shape, float param) {
  if (colour.w <= 0.0f || max.x <= min.x || max.y <= min.y) return;
  // One pixel of margin so the shapes' soft edges are not clipped by the quad.
  const Vec2 c = (min + max) * 0.5f, half = (max - min) * 0.5f, h = half + Vec2(1.0f);
  auto v = [&](float sx, float sy) {
    Vec2 local(sx * h.x, sy * h.y);
    Vec2 p = c + local;
    vertices_.insert(vertices_.end(), {p.x, p.y, local.x, local.y, half.x, half.y, colour.x, colour.y, colour.z,
                                       colour.w, float(int(shape)), param, 0.0f, 0.0f});
  };
  // Two triangles sharing a diagonal; flush() counts quads as vertices divided by six, so each
  // quad must add exactly six.
  v(-1, -1), v(1, -1), v(1, 1), v(-1, -1), v(1, 1), v(-1, 1);
}

// Glyph vertices use the same layout as rect(), but the local slot carries font texture
// coordinates and half stays zero. With an ascent of 0.9 and a capital height of 0.7, a 100-pixel
// line has its top 55 pixels above y.
void Painter::text(std::string_view s, Vec2 leftCentre, float pixels, Vec4 colour, bool outline) {
  if (colour.w <= 0.0f || pixels <= 0.5f) return;
  // The line's capitals are centred on y.
  const float top = leftCentre.y - (font_.ascent() - font_.capHeight() * 0.5f) * pixels;
  const float param = outline ? 0.18f : 0.0f;
  for (const auto& q : font_.layout(s)) {
    Vec2 a = Vec2(leftCentre.x, top) + q.min * pixels, b = Vec2(leftCentre.x, top) + q.max * pixels;
    auto v = [&](Vec2 p, Vec2 uv) {
      vertices_.insert(vertices_.end(), {p.x, p.y, uv.x, uv.y, 0.0f, 0.0f, colour.x, colour.y, colour.z, colour.w,
                                         float(int(Shape::Glyph)), param, 0.0f, 0.0f});
    };
    v(a, q.uvMin), v({b.x, a.y}, {q.uvMax.x, q.uvMin.y}), v(b, q.uvMax);
    v(a, q.uvMin), v(b, q.uvMax), v({a.x, b.y}, {q.uvMin.x, q.uvMax.y});
  }
}

// With nothing queued this returns before touching GL and leaves the stats as they were.
void Painter::flush(int width, int height, PaintStats& stats) {
  if (vertices_.empty()) return;
  program_.use();
  program_.set("uScreen", Vec2(width, height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font_.texture());
  program_.set("uFont", 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloats));
  stats.drawCalls += 1;
  stats.quads += static_cast<int>(vertices_.size() / kFloats / 6);
  vertices_.clear();
}

PaintStats Painter::draw(Scene& scene, int width, int height, const PointerDevice* pointer, const AdsSdk* sdk,
                         const Input* input) {
  PaintStats stats;
  vertices_.clear();
  UISystem* ui = UISystem::of(scene);
  // setScreen() runs before scale() is read, so the scale and the rectangles below belong to this
  // screen size. Without a UI system the tighter of the two ratios to 1080 by 1920 is used: 540 by
  // 1920 gives 0.5.
  const float px = ui ? (ui->setScreen(Vec2(width, height)), ui->scale()) : std::min(width / 1080.0f, height / 1920.0f);
  if (ui) {
    for (UIRect* e : ui->elements()) {
      ScreenRect r = ui->rectOf(*e);
      Presence p = presenceOf(*e, ui);
      if (p.alpha <= 0.0f || p.scale <= 0.0f) continue;
      const Vec2 o = p.hasOrigin ? p.origin : r.centre();
      // Scaling the offset from the origin as well as the size keeps children in place within a
      // growing parent: with the origin at x = 500 and a scale of 0.5, a centre at 700 moves to
      // 600.
      const Vec2 c = o + (r.centre() - o) * p.scale, half = r.size() * 0.5f * p.scale;
      const Vec2 mn = c - half, mx = c + half;
      if (auto* panel = dynamic_cast<UIPanel*>(e)) {
        Vec4 col = panel->colour;
        // The shadow test below sees the faded alpha, so a panel easing in gets its shadow only
        // once it is more than half opaque.
        col.w *= p.alpha;
        const float radius = panel->cornerRadius * px * p.scale;
        // A soft drop shadow under opaque-looking panels.
        if (col.w > 0.5f && !panel->fill)
          rect(mn + Vec2(0, 8 * px), mx + Vec2(0, 12 * px), Vec4(0, 0, 0, 0.25f * p.alpha), Shape::RoundedRect,
               radius + 6 * px);
        rect(mn, mx, col, Shape::RoundedRect, radius);
      } else if (auto* button = dynamic_cast<UIButton*>(e)) {
        Vec4 col = button->colour;
        if (!button->interactable) col = Vec4(Vec3(col) * 0.55f + 0.2f, col.w);
        col.w *= p.alpha;
        const Shape shape = shapeOfImage(button->image);
        if (shape == Shape::RoundedRect) {
          // A raised button: a darker lip beneath, the face above.
          const float radius = std::min(half.x, half.y) * 0.45f;
          const float lip = std::max(2.0f, 10.0f * px * p.scale);
          rect(mn + Vec2(0, lip), mx + Vec2(0, lip), Vec4(Vec3(col) * 0.6f, col.w), Shape::RoundedRect, radius);
          rect(mn, mx, col, Shape::RoundedRect, radius);
          rect(mn + Vec2(half.x * 0.15f, half.y * 0.18f), Vec2(mx.x - half.x * 0.15f, c.y - half.y * 0.35f),
               Vec4(1, 1, 1, 0.18f * col.w), Shape::RoundedRect, radius * 0.6f);
        } else {
          rect(mn, mx, col, shape, 0.25f);
        }
      } else if (auto* image = dynamic_cast<UIImage*>(e)) {
        Vec4 col = image->colour;
        col.w *= p.alpha;
        rect(mn, mx, col, shapeOfImage(image->image), 0.22f);
      } else if (auto* label = dynamic_cast<UIText*>(e)) {
        if (label->text().empty()) continue;
        Vec4 col = label->colour;
        col.w *= p.alpha;
        // The text scales with its frame (a panel's entrance clip) and its presence, inside its box.
        const Vec2 frame = ui->frameScale(*label);
        // The smaller frame axis serves both directions so that letters keep their proportions,
        // and a negative one counts as zero.
        const LabelLine line = fitLabel(label->fontSize, px, p.scale * std::max(0.0f, std::min(frame.x, frame.y)),
                                        int(label->align), font_.width(label->text()), mn, mx);
        text(label->text(), line.leftCentre, line.pixels, col);
      }
    }
  }
  // The joystick: a ring where the finger went down, the knob where the drag has taken it.
  if (pointer && pointer->dragging())
    joystick(pointer->joystickCentre(), pointer->knob(), px);
  else if (input && input->pointerHeld() && (!pointer || !pointer->dragging()))
    joystick(input->pointerPosition(), input->knob(), px);
  if (sdk) ads(*sdk, width, height);
  flush(width, height, stats);
  return stats;
}

void Painter::joystick(Vec2 c, Vec2 knob, float px) {
  const float travel = Input::kKnobTravel * px;
  // The knob's y points up while screen y points down, hence the minus.
  const Vec2 k = c + Vec2(knob.x, -knob.y) * px;
  rect(c - Vec2(travel * 1.25f), c + Vec2(travel * 1.25f), Vec4(0, 0, 0, 0.18f), Shape::Disc);
  rect(c - Vec2(travel * 1.25f), c + Vec2(travel * 1.25f), Vec4(1, 1, 1, 0.75f), Shape::Ring, 0.08f);
  rect(k - Vec2(travel * 0.5f), k + Vec2(travel * 0.5f), Vec4(1, 1, 1, 0.92f), Shape::Disc);
  rect(k - Vec2(travel * 0.34f), k + Vec2(travel * 0.34f), Vec4(0.85f, 0.88f, 0.95f, 1.0f), Shape::Disc);
}

ScreenBox Painter::bannerBox(int width, int height, BannerPosition position) {
  // An adaptive banner: the screen's full width, 50 units tall on a 360-unit-wide phone.
  const float h = std::max(40.0f, width * 50.0f / 360.0f);
  if (position == BannerPosition::TopCenter) return {Vec2(0, 0), Vec2(width, h)};
  return {Vec2(0, height - h), Vec2(width, height)};
}

ScreenBox Painter::interstitialCloseBox(int width, int height) {
  // On 1080 by 1920 the side s is 118.8, and the box sits 0.4 of that, about 47.5 pixels, in from
  // the top and right edges.
  const float s = std::min(width, height) * 0.11f;
  const Vec2 c(width - s * 0.9f, s * 0.9f);
  return {c - Vec2(s * 0.5f), c + Vec2(s * 0.5f)};
}

void Painter::ads(const AdsSdk& sdk, int width, int height) {
  const AdsOnScreen shown = sdk.onScreen();
  if (!shown.ownedByScreen) return;  // a phone SDK draws its own ads
  const float u = std::min(width / 1080.0f, height / 1920.0f);
  if (shown.banner) {
    const ScreenBox b = bannerBox(width, height, shown.bannerPosition);
    rect(b.min, b.max, Vec4(0.97f, 0.97f, 0.98f, 1.0f));
    rect(b.min, Vec2(b.max.x, b.min.y + 2), Vec4(0.75f, 0.77f, 0.8f, 1.0f));
    const float h = b.max.y - b.min.y;
    rect(Vec2(b.min.x + h * 0.2f, b.min.y + h * 0.18f), Vec2(b.min.x + h * 0.84f, b.max.y - h * 0.18f),
         Vec4(0.98f, 0.6f, 0.2f, 1.0f), Shape::RoundedRect, h * 0.14f);
    text("Play more games like this", Vec2(b.min.x + h * 1.05f, b.min.y + h * 0.5f), h * 0.34f,
         Vec4(0.2f, 0.22f, 0.28f, 1.0f), false);
    rect(Vec2(b.max.x - h * 0.55f, b.min.y + 4 * u), Vec2(b.max.x - h * 0.1f, b.min.y + h * 0.3f),
         Vec4(0.3f, 0.6f, 0.95f, 1.0f), Shape::RoundedRect, 4 * u);
    text("Ad", Vec2(b.max.x - h * 0.5f, b.min.y + h * 0.17f), h * 0.22f, Vec4(1.0f), false);
  }
  if (!shown.interstitial) return;
  // The interstitial covers the game: a dark screen, the ad's card, and the close control at the top right.
  const Vec2 screen(width, height);
  rect(Vec2(0), screen, Vec4(0.05f, 0.06f, 0.1f, 0.94f));
  const Vec2 c = screen * 0.5f, card(width * 0.82f, height * 0.62f);
  rect(c - card * 0.5f, c + card * 0.5f, Vec4(0.2f, 0.45f, 0.95f, 1.0f), Shape::RoundedRect, 40 * u);
  rect(c - card * Vec2(0.5f, 0.5f), c + card * Vec2(0.5f, -0.1f), Vec4(0.32f, 0.62f, 1.0f, 1.0f), Shape::RoundedRect,
       40 * u);
  // The height is taken from the card's width, 0.44 of it just like the width, so the coin stays
  // round whatever the screen's proportions.
  rect(c + Vec2(-card.x * 0.22f, -card.y * 0.36f), c + Vec2(card.x * 0.22f, -card.y * 0.36f + card.x * 0.44f),
       Vec4(1.0f, 0.8f, 0.2f, 1.0f), Shape::Coin);
  const float title = 110 * u;
  // text() takes the line's left edge, so centring subtracts half the width, measured at the same
  // size.
  text("SUPER GAME", Vec2(c.x - textWidth("SUPER GAME", title) * 0.5f, c.y + card.y * 0.08f), title, Vec4(1.0f));
  const Vec2 btn(card.x * 0.6f, 150 * u), bc(c.x, c.y + card.y * 0.32f);
  rect(bc - btn * 0.5f + Vec2(0, 10 * u), bc + btn * 0.5f + Vec2(0, 10 * u), Vec4(0.15f, 0.55f, 0.25f, 1.0f),
       Shape::RoundedRect, 60 * u);
  rect(bc - btn * 0.5f, bc + btn * 0.5f, Vec4(0.24f, 0.78f, 0.36f, 1.0f), Shape::RoundedRect, 60 * u);
  text("INSTALL", Vec2(bc.x - textWidth("INSTALL", 80 * u) * 0.5f, bc.y), 80 * u, Vec4(1.0f));
  text("Advertisement", Vec2(c.x - textWidth("Advertisement", 44 * u) * 0.5f, c.y - card.y * 0.5f - 50 * u), 44 * u,
       Vec4(0.7f, 0.72f, 0.78f, 1.0f), false);
  const ScreenBox x = interstitialCloseBox(width, height);
  rect(x.min, x.max, Vec4(0.0f, 0.0f, 0.0f, 0.55f), Shape::Disc);
  rect(x.min + (x.max - x.min) * 0.25f, x.max - (x.max - x.min) * 0.25f, Vec4(1.0f), Shape::Cross);
}

}  // namespace heist::ui
