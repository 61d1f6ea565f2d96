// The pointer arrow: hovers one unit above its parent along the parent's up direction, always facing the
// same way. On the arrow object, which must have a parent.
#pragma once

#include "platform/scene/behaviour.h"

namespace heist {

class arrowfollower : public Behaviour {
  HEIST_COMPONENT(arrowfollower)
 public:
  static constexpr float kHeadingDegrees = 90.0f;  // about the world vertical, no pitch or roll

  void onPhysicsStep() override;
};

}  // namespace heist
