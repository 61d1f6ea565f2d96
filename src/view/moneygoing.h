// A money item: flies toward a fixed target object while it shrinks, and is removed once it is small.
// On each money item spawned by the game controller's money effect.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class moneygoing : public Behaviour {
  HEIST_COMPONENT(moneygoing)
 public:
  static constexpr float kMaxMove = 0.05f;        // units per physics step
  static constexpr float kShrink = 0.95f;         // scale kept per physics step
  static constexpr float kRemoveAtScale = 0.05f;  // local scale x at or below which the item goes

  Ref<GameObject> moneyobjcam;  // the object the item flies toward

  void onPhysicsStep() override;
};

}  // namespace heist
