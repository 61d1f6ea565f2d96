// A roof that clears the view: while the player is inside its trigger volume it glides up 7 units, and
// back down once the player leaves. On each roof object that carries a trigger collider.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Roof : public Behaviour {
  HEIST_COMPONENT(Roof)
 public:
  Ref<GameObject> mainCamera;  // held for the scene

  static constexpr float kLift = 7.0f;       // units
  static constexpr float kFraction = 0.05f;  // of the remaining height per physics step

  void onStart() override;
  void onPhysicsStep() override;
  void onZoneEntered(Collider& other) override;
  void onZoneExited(Collider& other) override;

  bool raised() const { return trigger; }
  float raisedHeight() const { return posY; }

 private:
  float posY = 0.0f;     // world height when raised: the height at start plus the lift
  bool trigger = false;  // a "Player" collider entered and none has left since
};

}  // namespace heist
