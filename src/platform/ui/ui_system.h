// The scene's interface and animation system: lays out UI elements for a screen size, finds the button
// under a pointer, and advances animation controllers and clip players at the end of every frame. One per
// scene, made with it; reach it with UISystem::of(scene).
#pragma once

#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "platform/scene/scene_system.h"

namespace heist {

class Animator;
class ClipPlayer;
class GameObject;
class Scene;
class UIButton;
class UIRect;

// A rectangle on the screen, in pixels with the origin at the top left (the pointer's convention).
struct ScreenRect {
  Vec2 min{0.0f}, max{0.0f};
  Vec2 size() const { return max - min; }
  Vec2 centre() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// How far the safe area keeps from each edge of the screen, in reference units.
struct SafeInsets {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

class UISystem : public SceneSystem {
 public:
  explicit UISystem(Scene& scene) : scene_(scene) {}
  static UISystem* of(const Scene& scene);

  // The screen in pixels. The 1080 x 1920 reference layout is scaled to fit it whole (the smaller of the
  // two ratios), centred; elements anchored to edges follow the real edges.
  void setScreen(Vec2 pixels);
  Vec2 screen() const { return screen_; }
  // Pixels per reference unit.
  float scale() const;
  ScreenRect rectOf(const UIRect& element) const;
  // The part of the screen clear of a tall phone's notch and home bar (pixels). Elements anchored to the
  // screen keep inside it; a cover that fills the screen reaches every edge, its children kept inside.
  ScreenRect safeArea() const;
  static SafeInsets safeInsets(Vec2 rootSize);
  // The scale the element is drawn at: its own local scale times its ancestors' (1, 1 at rest).
  Vec2 frameScale(const UIRect& element) const;
  // An entrance or exit is under way on the element or an ancestor: a clip playing, a fade not finished.
  static bool animating(const UIRect& element);
  Vec2 toReference(Vec2 pixels) const;  // a screen point in the root's reference units (y up)
  Vec2 toPixels(Vec2 reference) const;

  // Shown elements of the scene in drawing order (parents before children, earlier siblings first).
  std::vector<UIRect*> elements() const;
  // The topmost shown, interactable button under a screen point, or null.
  UIButton* buttonAt(Vec2 pixels) const;
  // Clicks the button under the point; returns whether one took it.
  bool tapAt(Vec2 pixels);

  // --- Registration by the components, and the frame. ---
  void add(Animator& a);
  void remove(Animator& a);
  void add(ClipPlayer& p);
  void remove(ClipPlayer& p);
  void add(UIButton& b);
  void remove(UIButton& b);
  void run(FramePhase phase, float seconds) override;  // clips and animators advance

 private:
  Scene& scene_;
  Vec2 screen_ = kDefaultScreen;
  std::vector<Animator*> animators_;
  std::vector<ClipPlayer*> players_;
  std::vector<UIButton*> buttons_;
  std::vector<Handle> pass_;   // the frame's copy of both lists, kept to avoid allocating
  bool textRoomKept_ = false;  // the scene's texts were given room for their longest lines
  static constexpr Vec2 kDefaultScreen{1080.0f, 1920.0f};
};

}  // namespace heist
