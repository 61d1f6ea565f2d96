// The clearing sphere: frozen bricks that it touches are woken and tumble (each counted by the game
// controller's BreakBlock, with its block-break effect where the brick stood); when they leave it they
// are loose bricks again, which freeze once more at rest. On a trigger sphere.
#pragma once

#include "platform/scene/behaviour.h"

namespace heist {

class destroyssphere : public Behaviour {
  HEIST_COMPONENT(destroyssphere)
 public:
  void onZoneEntered(Collider& other) override;
  void onZoneExited(Collider& other) override;
};

}  // namespace heist
