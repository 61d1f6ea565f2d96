// The police countdown: shows the seconds left and loses the round at zero. One per scene.
#pragma once

#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class policeMenu : public Behaviour {
  HEIST_COMPONENT(policeMenu)
 public:
  static Ref<policeMenu> main;
  bool on = false;  // a countdown is running

  void StartTimer(int32_t time);
  void StopTimer();
};

}  // namespace heist
