// The robber: an active ragdoll of thirteen driven parts that stands, walks, reaches, jumps and punches
// only through joint drives and pushes. One per player rig; it owns all of the character's state.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class HandController;

class APRController : public Behaviour {
  HEIST_COMPONENT(APRController)
 public:
  // The player's input is accepted (steering and grabbing).
  bool useControls = true;
  bool KnockedOut = false;
  bool ReachingRight = false;
  bool ReachingLeft = false;
  Ref<HandController> GrabRight;
  Ref<HandController> GrabLeft;
  // Car mode: steering drives the body at car speed.
  bool incar = false;
  // The player has switched vibration off; one value for the whole process.
  static bool disablevibrate;

  void SwitchVibrate();
  void ActivateRagdoll();
  void DeactivateRagdoll();
  void OnFeetContact();
  void Jump2();
  // Both hands let go at once (a level change).
  void DontHoldFuckingson();
};

}  // namespace heist
