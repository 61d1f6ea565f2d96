// Loot knocked off the island washes back: an item of this house that falls below `below` (under the sea)
// is put back where it lay when the scene began, at rest, so a round can always be finished. On the parent
// of a house's loot items (the house's `types`).
#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class lootreturn : public Behaviour {
  HEIST_COMPONENT(lootreturn)
 public:
  float below = -3.0f;  // world height under which an item counts as lost to the sea
  float drop = 0.3f;    // units above its first place where it comes back

  void onStart() override;
  void onPhysicsStep() override;

 private:
  std::vector<std::pair<Ref<GameObject>, Vec3>> places_;  // each item and where it lay at the start
};

}  // namespace heist
