// A level's finish zone: the robber walking in ends the level half a second later. On a trigger volume of
// the level template.
#pragma once

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class finishplayercollider : public Behaviour {
  HEIST_COMPONENT(finishplayercollider)
 public:
  void onStart() override;
  void onZoneEntered(Collider& other) override;
  // The delayed call 0.5 s after the robber enters the zone (once): ends the level (Main::Finish).
  void DelayedFinish();
  bool hasEnded() const { return ended; }

 private:
  Ref<Main> mainScript;
  bool ended = false;
};

}  // namespace heist
