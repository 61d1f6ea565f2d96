// A platform that falls with the robber on it: shows its height above the finish height every physics
// step and ends the level two seconds after it first drops below it. On the platform of a level template.
#pragma once

#include <string>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class fallingplatform : public Behaviour {
  HEIST_COMPONENT(fallingplatform)
 public:
  static constexpr float kFinishHeight = 3.0f;  // world units

  Ref<Main> mainscript;
  Ref<UIText> meterstext;

  void onPhysicsStep() override;
  // The delayed call 2 s after the robber comes down to the finish height (once): ends the level
  // (Main::Finish).
  void DelayedFinish();
  bool hasEnded() const { return ended; }

 private:
  bool ended = false;
};

// The read-out of a platform at height y: (y - 3) rounded to the nearest whole metre, halves to the even
// neighbour, followed by "m".
std::string metersReadout(float y);

}  // namespace heist
