// Draws a world object the way its animation controller says: a prompt or icon whose boolean "go" is off
// shrinks away (its meshes, texts and children with it) and takes no tap; a one-shot effect with only a
// trigger "go" pops up for the length of its pulse. On the object that carries the Animator.
#pragma once

#include <array>
#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class Animator;
class Collider;

class animlook : public Behaviour {
  HEIST_COMPONENT(animlook)
 public:
  static constexpr float kHiddenScale = 0.001f;  // of the full size: small enough to draw nothing

  void onStart() override;
  void onFrame() override;

  // How much of the full size is drawn this frame, 0 to about 1.25 (a pulse overshoots).
  float amount() const { return amount_; }

 private:
  // The object's Animator, found once (looked for again only while there is none or it is going), and
  // whether it declares the boolean "go" (its parameters are fixed by the scene).
  Animator* animator();
  Ref<Animator> animator_;
  bool hasGo_ = false;
  // The object's colliders in component order, found again only when its components change (their
  // count of edits moves); more than fit here, and every frame walks the components instead.
  void findColliders();
  static constexpr size_t kKeptColliders = 4;
  std::array<Collider*, kKeptColliders> colliders_{};
  size_t colliderCount_ = 0;
  bool tooManyColliders_ = false;
  bool collidersKnown_ = false;
  uint32_t collidersAt_ = 0;  // the object's componentEdits() when they were found
  Vec3 full_{1.0f};
  float amount_ = 0.0f;
  bool started_ = false;
};

}  // namespace heist
