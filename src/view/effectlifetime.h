// A one-shot effect that cleans up after itself: its object is removed `seconds` after it starts, so the
// effects spawned at every delivery leave nothing behind. On effect templates such as the loot's sparkle.
#pragma once

#include "platform/scene/behaviour.h"

namespace heist {

class effectlifetime : public Behaviour {
  HEIST_COMPONENT(effectlifetime)
 public:
  float lifetime = 1.5f;  // game seconds from the effect's start to its removal

  void onStart() override;

 private:
  Routine Expire();
};

}  // namespace heist
