// The police countdown: shows the seconds left and loses the round at zero. One per scene.
#pragma once

#include <cstdint>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class policeMenu : public Behaviour {
  HEIST_COMPONENT(policeMenu)
 public:
  static Ref<policeMenu> main;
  bool on = false;  // a countdown is running
  Ref<UIText> timertext;

  void onCreate() override;
  // Called by a house made playable with a countdown of its own (HousePrefab) and by an alarm or camera the
  // robber walks into (ALARM, CCTV). Starts the countdown from `time`: it shows time - 1 at once and one less
  // every second, and loses the round (Main::LoseLevel) when it shows 0. A countdown already running is
  // restarted from the new value.
  void StartTimer(int32_t time);
  // Called by Main when the last loot item is delivered and when a clear is paid: the countdown stops and
  // its label hides.
  void StopTimer();

  int32_t timerValue() const { return timer; }

 private:
  Routine TimerGoes();
  void showChildren(bool shown);

  int32_t timer = 0;  // seconds left, as shown
  RoutineId running_ = 0;
};

}  // namespace heist
