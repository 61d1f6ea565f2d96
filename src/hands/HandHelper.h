// Pulls a free hand onto a loot item: a hand that enters the item's trigger volume is joined to it by its
// origin (the proximity grab). On the item, beside its rigid body and trigger volume.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class RigidBody;

class HandHelper : public Behaviour {
  HEIST_COMPONENT(HandHelper)
 public:
  void onStart() override;
  void onZoneEntered(Collider& other) override;
  static TypeInfo describeType();

 private:
  // The item's own body, handed to the hand on a proximity grab.
  Ref<RigidBody> body;
};

}  // namespace heist
