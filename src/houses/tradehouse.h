// The trade house: turns the reserved money waiting under "RESmoney" into money when the robber walks in.
// On the building's trigger volume.
#pragma once

#include <cstdint>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class tradehouse : public Behaviour {
  HEIST_COMPONENT(tradehouse)
 public:
  Ref<Animator> moneyincomeanim;  // trigger "go"
  Ref<Animator> popup;            // bool "go": the icon

  void onStart() override;
  void onZoneEntered(Collider& other) override;
  // The delayed call 2 s after the robber turns the reserve in: the money label shows the new balance
  // (Main::ChangeMoney) and the amount held for the animation is let go.
  void AddMoney();
  bool offering() const { return playerHaveRes; }

 private:
  Routine CheckPlayerMoney();
  void UpdateIcon();

  Ref<Main> mainscr;
  bool playerHaveRes = false;
  int32_t savedSeservedmoney = 0;  // the amount of the last turn-in, until the counter shows it
};

}  // namespace heist
