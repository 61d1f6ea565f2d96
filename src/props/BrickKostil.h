// A brick of the scene: frozen (made kinematic) once it comes to rest, dropped out of the collisions when it
// rests on the ground, and drawn with the brick material of the round it started in. On each brick, with
// its rigid body, mesh renderer and box collider.
#pragma once

#include "platform/render/material.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class RigidBody;

class BrickKostil : public Behaviour {
  HEIST_COMPONENT(BrickKostil)
 public:
  static constexpr float kRestSpeed = 0.01f;    // units per second: at or below it, the brick freezes
  static constexpr float kGroundHeight = 0.5f;  // a brick frozen below this world y leaves the collisions
  // Brick layers: loose or frozen, woken inside the clearing sphere, settled on the ground.
  static constexpr int kLooseLayer = 10;
  static constexpr int kWokenLayer = 14;
  static constexpr int kSettledLayer = 0;

  void onStart() override;
  void onPhysicsStep() override;

 protected:
  // The brick material of the round in play: randombrikmat of the game controller, or none.
  virtual MaterialRef roundMaterial() const;

 private:
  Ref<RigidBody> myrig;
};

}  // namespace heist
