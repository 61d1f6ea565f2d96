// An island gate: blocks the way to the next island until the player buys it. On the gate object; Main
// offers it on the purchase menu when the robber walks into it.
#pragma once

#include <cstdint>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class nextisland : public Behaviour {
  HEIST_COMPONENT(nextisland)
 public:
  int32_t levelcost = 0;  // dollars
  int32_t levelid = 0;    // saved as "islands" + levelid
  Ref<TextMesh> selfcost;

  void onStart() override;
  void onZoneEntered(Collider& other) override;
  // Called by Main when the island is bought: the gate is gone from the world.
  void ImUnlocked();

 private:
  Ref<Main> mainscr;
};

}  // namespace heist
