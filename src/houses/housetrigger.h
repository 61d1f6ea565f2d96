// The approach of a house: the robber walking near it shows its purchase prompt, which stays until the
// robber is more than 30 units away. On a trigger volume near each house.
#pragma once

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class housetrigger : public Behaviour {
  HEIST_COMPONENT(housetrigger)
 public:
  static constexpr float kHideDistance = 30.0f;  // units from the trigger to the robber's root
  static constexpr double kWatchSeconds = 0.5;

  Ref<Animator> popup;  // "go" shows the prompt

  void onStart() override;
  void onZoneEntered(Collider& other) override;
  bool watching() const { return checkforplayer; }

 private:
  Routine CheckPlayer();
  Ref<Main> mainscr;
  bool checkforplayer = false;
  RoutineId watcher_ = 0;  // the running CheckPlayer, if any
};

}  // namespace heist
