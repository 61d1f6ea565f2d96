// Draws the scene's interface: panels, images, buttons and labels in the order the UI system lays them
// out, eased in and out by their animation controllers, with the on-screen joystick over them. Every quad
// of a frame goes into one buffer and one draw call. Owned by the renderer; needs its GL context.
#pragma once

#include <string_view>
#include <vector>

#include "platform/ads/ads_sdk.h"
#include "platform/render/gl/font.h"
#include "platform/render/gl/shader.h"
#include "platform/scene/math.h"

namespace heist {

class Scene;
class PointerDevice;
class Input;
class UIRect;
class UISystem;

namespace ui {

struct ScreenBox {
  Vec2 min{0.0f}, max{0.0f};
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

struct PaintStats {
  int drawCalls = 0;
  int quads = 0;
};

// The shapes the interface shader knows (see the "ui" shader).
enum class Shape { RoundedRect = 0, Disc = 1, Ring = 2, Cross = 3, Arrow = 4, Coin = 5, Glyph = 6 };
// A built-in image name ("circle", "ring", "cross", "arrow", "coin", "" for a plain rectangle); an unknown
// name draws as a plain rectangle.
Shape shapeOfImage(std::string_view name);

// How an element's animation controllers (its own and its ancestors') show it: a scale about its centre
// and an opacity. A controller with a boolean "go" grows in from nothing as showAmount rises; a trigger's
// pulse swells the element briefly.
struct Presence {
  float scale = 1.0f;
  float alpha = 1.0f;
  // The point the element scales about (pixels): the centre of the outermost ancestor that fades or pulses,
  // so that a panel popping in carries its labels and buttons with it, inside it.
  Vec2 origin{0.0f};
  bool hasOrigin = false;
};
Presence presenceOf(const UIRect& element, const UISystem* ui = nullptr);

// A label's line as drawn, in pixels: the left end of its baseline's capitals' centre, its size (em) and
// its width.
struct LabelLine {
  Vec2 leftCentre{0.0f};
  float pixels = 0.0f;
  float width = 0.0f;
};
// Fits a label's line into its box as drawn (pixels): the font size (reference units) at `px` pixels per
// unit, scaled by `scale` (its frame's scale and its presence), then shrunk so that the line is no wider
// than the box and no taller. `emWidth` is the line's width at one pixel per em; `align` 0 left, 1 centre,
// 2 right.
LabelLine fitLabel(float fontSize, float px, float scale, int align, float emWidth, Vec2 boxMin, Vec2 boxMax);

class Painter {
 public:
  explicit Painter(gl::Font& font);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Lays the interface out for the screen (UISystem::setScreen) and draws it.
  // The joystick follows the pointer device's drag, or, when the device is idle, a scripted one in Input.
  PaintStats draw(Scene& scene, int width, int height, const PointerDevice* pointer, const AdsSdk* ads = nullptr,
                  const Input* input = nullptr);

  // Where the advertising SDK's banner and interstitial show, for drawing and for taps (pixels).
  static ScreenBox bannerBox(int width, int height, BannerPosition position = BannerPosition::BottomCenter);
  static ScreenBox interstitialCloseBox(int width, int height);

  // Adding quads, in screen pixels (origin top left): used by draw, open for overlays.
  void rect(Vec2 min, Vec2 max, Vec4 colour, Shape shape = Shape::RoundedRect, float param = 0.0f);
  // One line of text of `pixels` line height, its box's left edge at x, its vertical centre at y.
  void text(std::string_view s, Vec2 leftCentre, float pixels, Vec4 colour, bool outline = true);
  float textWidth(std::string_view s, float pixels) const { return font_.width(s) * pixels; }

  // The ads the SDK shows over the game: the banner along the bottom, an interstitial over everything.
  void ads(const AdsSdk& sdk, int width, int height);

 private:
  void joystick(Vec2 centre, Vec2 knob, float pixelsPerUnit);
  void flush(int width, int height, PaintStats& stats);
  gl::Font& font_;
  gl::Program program_;
  GLuint vao_ = 0, vbo_ = 0;
  std::vector<float> vertices_;
};

}  // namespace ui
}  // namespace heist
