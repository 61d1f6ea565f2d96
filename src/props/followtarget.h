// Carries an object along with another: every physics step it is put at its target's position plus an
// offset, keeping its own rotation. The level sequence hangs the clearing sphere on the robber's hips
// this way, so that walls of bricks break open before him. On the carried object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class followtarget : public Behaviour {
  HEIST_COMPONENT(followtarget)
 public:
  Ref<GameObject> target;
  Vec3 offset{0.0f};  // world units from the target

  void onPhysicsStep() override;
};

}  // namespace heist
