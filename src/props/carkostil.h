// Keeps the car level: each physics step it turns a fifth of the way toward the heading of its player,
// with no pitch and no roll. On the car object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class carkostil : public Behaviour {
  HEIST_COMPONENT(carkostil)
 public:
  static constexpr float kTurnFraction = 0.2f;  // of the remaining turn, per physics step

  Ref<GameObject> player;  // whose heading the car takes (the player character)

  void onPhysicsStep() override;
};

}  // namespace heist
