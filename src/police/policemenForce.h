// A police chaser: flies straight at its target at 10 units per second, every physics step. On each
// member of the police group that is dropped on the robber when a round is lost.
#pragma once

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class policemenForce : public Behaviour {
  HEIST_COMPONENT(policemenForce)
 public:
  static constexpr float kSpeed = 10.0f;  // units per second

  Ref<GameObject> player;

  void onPhysicsStep() override;
};

}  // namespace heist
