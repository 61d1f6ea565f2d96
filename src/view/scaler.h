// Shows and hides a menu or pop-up by growing and shrinking its scale one physics step at a time, and
// slides it to a new local position. On the animated object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class scaler : public Behaviour {
  HEIST_COMPONENT(scaler)
 public:
  bool go = false;  // shown (growing toward full size) or hidden

  void On();
  void Off();
  void SetNewPoint(Vec3 where);
};

}  // namespace heist
