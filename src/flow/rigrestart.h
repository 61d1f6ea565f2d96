// Puts the whole robber where his rig's root is moved: the ragdoll's parts are children of the root that
// physics moves on their own, so a write of the root's position alone would carry them along from
// wherever they have got to. On such a write this stands every part back in its starting pose about the
// root, at rest. On the robber's root in the level sequence, whose restart and next level put the root
// at the level's start point.
#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class rigrestart : public Behaviour {
  HEIST_COMPONENT(rigrestart)
 public:
  void onStart() override;
  void onTransformWritten() override;

 private:
  struct Pose {
    Ref<GameObject> part;
    Vec3 position{0.0f};
    Quat rotation = kIdentity;
  };
  std::vector<Pose> rest_;
  bool restoring_ = false;
};

}  // namespace heist
