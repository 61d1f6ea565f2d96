#include "view/animlook.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/ui/animator.h"

namespace heist {

HEIST_REGISTER(animlook) { return describe<animlook>("animlook"); }

void animlook::onStart() {
  full_ = object().localScale();
  started_ = true;
  onFrame();
}

Animator* animlook::animator() {
  Animator* a = animator_.get();
  if (a == nullptr || a->destroyed()) {
    a = object().get<Animator>();
    animator_ = a;
    hasGo_ = a && a->hasGo();
  }
  return a;
}

void animlook::findColliders() {
  colliderCount_ = 0;
  tooManyColliders_ = false;
  for (auto& comp : object().components())
    if (auto* c = kindCast<Collider>(comp.get())) {
      if (colliderCount_ == kKeptColliders) {
        tooManyColliders_ = true;
        break;
      }
      colliders_[colliderCount_++] = c;
    }
  collidersKnown_ = true;
  collidersAt_ = object().componentEdits();
}

void animlook::onFrame() {
  if (!started_) return;
  Animator* a = animator();
  if (a == nullptr) return;
  bool tappable = true;
  if (hasGo_) {
    amount_ = std::clamp(a->showAmount(), 0.0f, 1.0f);
    tappable = a->shown();
  } else {
    // A trigger-only effect: seen only while it plays.
    amount_ = a->pulsing() ? std::sin(std::clamp(a->pulseProgress(), 0.0f, 1.0f) * 3.14159265f) : 0.0f;
  }
  if (a->pulsing() && hasGo_) amount_ *= 1.0f + 0.25f * std::sin(a->pulseProgress() * 3.14159265f);
  // Written only when it changes: a write moves the prompt's collider in the broadphase, every frame.
  const Vec3 scale = full_ * std::max(amount_, kHiddenScale);
  if (scale != object().localScale()) object().setLocalScale(scale);
  // A hidden prompt is not there to be tapped.
  if (!collidersKnown_ || collidersAt_ != object().componentEdits()) findColliders();
  if (tooManyColliders_) {
    for (auto& comp : object().components())  // walked in place: no list made every frame
      if (auto* c = kindCast<Collider>(comp.get()); c && !c->destroyed() && c->enabled != tappable)
        c->setEnabled(tappable);
    return;
  }
  for (size_t i = 0; i < colliderCount_; ++i)
    if (Collider* c = colliders_[i]; !c->destroyed() && c->enabled != tappable) c->setEnabled(tappable);
}

}  // namespace heist
