// Carries an object along with another one that it is not a child of: every physics step the object is put
// at the target's position plus a fixed offset (its rotation is left to others, such as the car's
// stabiliser). On the player's car, which follows the robber's hips.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class objectfollower : public Behaviour {
  HEIST_COMPONENT(objectfollower)
 public:
  Ref<GameObject> target;  // the object followed
  Vec3 offset{0.0f};       // world units added to the target's position

  void onPhysicsStep() override;
};

}  // namespace heist
