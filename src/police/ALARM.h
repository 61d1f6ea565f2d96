// An alarm in a house: the robber walking into it calls the police, once, when no countdown runs. On the
// alarm's trigger volume; its first child carries the alarm's animation.
#pragma once

#include <cstdint>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"

namespace heist {

class ALARM : public Behaviour {
  HEIST_COMPONENT(ALARM)
 public:
  int32_t timerTime = 0;  // the countdown it starts, in seconds

  void onZoneEntered(Collider& other) override;
  bool spent() const { return camTriggered; }

 private:
  bool camTriggered = false;
};

}  // namespace heist
