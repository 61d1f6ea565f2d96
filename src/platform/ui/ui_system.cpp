#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/scene/scene.h"
#include "platform/ui/animator.h"
#include "platform/ui/clip_player.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_text.h"

namespace heist {

// After the hooks and routines (FramePhase::Interface): animations show the frame's final state.
static const SceneSystemRegistrar uiRegistrar{
    {"interface", "", {FramePhase::Interface}, [](Scene& scene) { return std::make_unique<UISystem>(scene); }}};

UISystem* UISystem::of(const Scene& scene) { return scene.system<UISystem>(); }

void UISystem::setScreen(Vec2 pixels) {
  if (pixels.x > 0.0f && pixels.y > 0.0f) screen_ = pixels;
}

float UISystem::scale() const { return std::min(screen_.x / kUIReferenceSize.x, screen_.y / kUIReferenceSize.y); }

namespace {

// Where an element sits: its pivot in root units (the screen in reference units, y up, origin bottom
// left), the scale of its frame, its rectangle about the pivot, unscaled, and the rectangle its children
// are laid out in (its own, but for a cover of the whole screen, whose children keep to the safe area).
struct Placement {
  Vec2 pivot{0.0f};
  Vec2 scale{1.0f};
  Vec2 localMin{0.0f}, localMax{0.0f};
  Vec2 childMin{0.0f}, childMax{0.0f};
};

const UIRect* parentElement(const UIRect& e) {
  for (GameObject* o = e.object().parent(); o; o = o->parent())
    if (const UIRect* r = o->get<UIRect>()) return r;
  return nullptr;
}

Placement place(const UIRect& e, Vec2 root) {
  Placement parent;
  const UIRect* up = parentElement(e);
  const SafeInsets safe = UISystem::safeInsets(root);
  if (up) {
    parent = place(*up, root);
  } else {
    // The screen: pivot at its bottom left; what is laid out on it keeps to the safe area, except a cover
    // of the whole screen (a fill), which reaches every edge.
    parent.localMax = root;
    parent.childMin = Vec2(safe.left, safe.bottom);
    parent.childMax = root - Vec2(safe.right, safe.top);
    if (e.fill) parent.childMin = Vec2(0.0f), parent.childMax = root;
  }
  Vec2 parentSize = parent.childMax - parent.childMin;
  Vec2 size = e.fill ? parentSize : e.size;
  Vec2 at = e.fill ? parent.childMin + e.pivot * parentSize : parent.childMin + e.anchor * parentSize + e.position;
  Placement out;
  out.pivot = parent.pivot + parent.scale * at;
  Vec3 s = e.object().localScale();
  out.scale = parent.scale * Vec2(s.x, s.y);
  out.localMin = -e.pivot * size;
  out.localMax = (Vec2(1.0f) - e.pivot) * size;
  out.childMin = out.localMin;
  out.childMax = out.localMax;
  if (!up && e.fill) {
    out.childMin += Vec2(safe.left, safe.bottom);
    out.childMax -= Vec2(safe.right, safe.top);
  }
  return out;
}

// The scale of an element's frame alone, as place() works it out (its ancestors' first), without the rest
// of the placement: buttons ask for it every frame.
Vec2 frameScaleOf(const UIRect& e) {
  const UIRect* up = parentElement(e);
  const Vec2 parent = up ? frameScaleOf(*up) : Vec2(1.0f);
  const Vec3 s = e.object().localScale();
  return parent * Vec2(s.x, s.y);
}

}  // namespace

SafeInsets UISystem::safeInsets(Vec2 root) {
  // A phone taller than 9:17 has a notch or camera at the top and a home bar at the bottom.
  SafeInsets in;
  if (root.x > 0.0f && root.y / root.x > 1.9f) {
    in.top = root.y * 0.055f;
    in.bottom = root.y * 0.04f;
  }
  return in;
}

ScreenRect UISystem::safeArea() const {
  const float s = scale();
  const Vec2 root = screen_ / s;
  const SafeInsets in = safeInsets(root);
  return ScreenRect{Vec2(in.left * s, in.top * s), Vec2(screen_.x - in.right * s, screen_.y - in.bottom * s)};
}

namespace {

void collect(GameObject& o, std::vector<UIRect*>& out) {
  if (!o.activeInHierarchy()) return;
  for (UIRect* r : o.getAll<UIRect>()) out.push_back(r);
  for (GameObject* c : o.children()) collect(*c, out);
}

// Whether a tap on this element stops there: buttons take it, visible panels and images block it, text
// and bare rectangles let it through to what lies below.
bool catchesTaps(const UIRect& e) {
  if (dynamic_cast<const UIButton*>(&e)) return true;
  if (auto* p = dynamic_cast<const UIPanel*>(&e)) return p->colour.w > 0.0f;
  if (auto* i = dynamic_cast<const UIImage*>(&e)) return i->colour.w > 0.0f;
  return false;
}

}  // namespace

ScreenRect UISystem::rectOf(const UIRect& element) const {
  float s = scale();
  Vec2 root = screen_ / s;
  Placement p = place(element, root);
  Vec2 a = p.pivot + p.scale * p.localMin;
  Vec2 b = p.pivot + p.scale * p.localMax;
  Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  // Root units have y up from the bottom; pixels have y down from the top.
  return ScreenRect{Vec2(lo.x * s, screen_.y - hi.y * s), Vec2(hi.x * s, screen_.y - lo.y * s)};
}

Vec2 UISystem::frameScale(const UIRect& element) const { return frameScaleOf(element); }

bool UISystem::animating(const UIRect& element) {
  // The components walked in place: this runs for every button every frame.
  for (const GameObject* o = &element.object(); o; o = o->parent()) {
    for (auto& c : o->components()) {  // one walk: either kind that is under way answers
      if (c->destroyed()) continue;
      if (auto* p = kindCast<ClipPlayer>(c.get())) {
        if (p->isPlaying() && !p->find(p->currentClip())->loop) return true;
      } else if (auto* a = kindCast<Animator>(c.get()); a && a->hasGo() && a->showAmount() < 1.0f) {
        return true;
      }
    }
  }
  return false;
}

Vec2 UISystem::toReference(Vec2 pixels) const {
  float s = scale();
  return Vec2(pixels.x / s, (screen_.y - pixels.y) / s);
}

Vec2 UISystem::toPixels(Vec2 reference) const {
  float s = scale();
  return Vec2(reference.x * s, screen_.y - reference.y * s);
}

std::vector<UIRect*> UISystem::elements() const {
  std::vector<UIRect*> out;
  for (GameObject* root : scene_.roots()) collect(*root, out);
  return out;
}

UIButton* UISystem::buttonAt(Vec2 pixels) const {
  std::vector<UIRect*> all = elements();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    UIRect* e = *it;
    if (!catchesTaps(*e) || !rectOf(*e).contains(pixels)) continue;
    // An image inside a button (its icon) hands the tap to the button.
    for (GameObject* o = &e->object(); o; o = o->parent())
      if (UIButton* b = o->get<UIButton>()) return b->interactable ? b : nullptr;
    return nullptr;
  }
  return nullptr;
}

bool UISystem::tapAt(Vec2 pixels) {
  UIButton* b = buttonAt(pixels);
  return b && b->click();
}

void UISystem::add(Animator& a) { animators_.push_back(&a); }
void UISystem::remove(Animator& a) { std::erase(animators_, &a); }
void UISystem::add(ClipPlayer& p) { players_.push_back(&p); }
void UISystem::remove(ClipPlayer& p) { std::erase(players_, &p); }
void UISystem::add(UIButton& b) { buttons_.push_back(&b); }
void UISystem::remove(UIButton& b) { std::erase(buttons_, &b); }

void UISystem::run(FramePhase, float) {
  const GameTime& t = scene_.time();
  if (!textRoomKept_) {
    // At the scene's first frame, every text gets room for a line the game may put there later (a price, a
    // prompt), so changing it in the middle of a round takes no memory.
    textRoomKept_ = true;
    for (UIText* text : scene_.findAll<UIText>()) text->keepRoom(UIText::kRoomKept);
  }
  // By handle, from a copy: a clip that shows an object may wake behaviours that add or remove components.
  auto live = [](Handle h) { return static_cast<Component*>(componentSlots().get(h)); };
  pass_.clear();
  for (ClipPlayer* p : players_) pass_.push_back(p->handle());
  for (Handle h : pass_)
    if (auto* p = static_cast<ClipPlayer*>(live(h)); p && !p->destroyed() && !p->object().isTemplate())
      p->advance(t.time);
  pass_.clear();
  for (Animator* a : animators_) pass_.push_back(a->handle());
  for (Handle h : pass_)
    if (auto* a = static_cast<Animator*>(live(h)); a && !a->destroyed() && !a->object().isTemplate())
      a->advance(t.deltaTime, t.time);
  // Buttons learn whether they stand still, from the frame's final state; a hidden one starts over.
  for (UIButton* b : buttons_) {
    if (b->destroyed() || b->object().destroyed() || b->object().isTemplate()) continue;
    if (b->shown())
      b->track(frameScale(*b), animating(*b));
    else
      b->track(Vec2(0.0f), true);
  }
}

}  // namespace heist
