// A security camera in a house: the robber walking into its view calls the police for 10 seconds, once,
// when no countdown runs; the lens turns pale. On the view's trigger volume, which carries the lens mesh.
#pragma once

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"

namespace heist {

class CCTV : public Behaviour {
  HEIST_COMPONENT(CCTV)
 public:
  static constexpr int32_t kCountdown = 10;  // seconds

  void onCreate() override;
  void onZoneEntered(Collider& other) override;
  bool spent() const { return camTriggered; }

 private:
  bool camTriggered = false;
};

}  // namespace heist
