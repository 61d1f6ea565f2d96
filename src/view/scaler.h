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
  bool go = false;            // shown (growing toward full size) or hidden
  float scalerazmerX = 0.0f;  // full local scale
  float scalerazmerY = 0.0f;
  float scalerazmerZ = 0.0f;
  float speed = 0.0f;             // largest change of the local scale per physics step (length of the change)
  Vec3 wheregoto{0.0f};           // local position to slide to
  bool needtogo = false;          // a slide is under way
  float speedtotransform = 1.0f;  // units per physics step
  bool needtoalpha = false;       // On and Off also show and hide aplpaobject
  Ref<GameObject> aplpaobject;    // shown and hidden with the menu

  // Opens the menu (it grows to its full size, step by step) and shows its companion. Called by Main to
  // offer an island.
  void On();
  // Closes the menu (it shrinks to nothing). Called by Main when a round starts and a purchase ends.
  void Off();
  // Sends the menu toward a point, step by step. Called by nothing at present; kept as the game gives it.
  void SetNewPoint(Vec3 where);

  void onPhysicsStep() override;
};

}  // namespace heist
