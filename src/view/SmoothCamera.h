// The follow camera: trails the player on foot or in the car. On the camera object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class SmoothCamera : public Behaviour {
  HEIST_COMPONENT(SmoothCamera)
 public:
  bool incar = false;  // follow with the car's offset, field of view and clip planes
};

}  // namespace heist
