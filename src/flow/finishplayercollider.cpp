/*
 * Turns the first "Player" collider to enter into one delayed Main::Finish.
 */
#include "flow/finishplayercollider.h"

#include "flow/find_main.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(finishplayercollider) {
  return std::move(describe<finishplayercollider>("finishplayercollider")
                       .operation("DelayedFinish", &finishplayercollider::DelayedFinish));
}

void finishplayercollider::onStart() { mainScript = findMain(scene()); }

void finishplayercollider::onZoneEntered(Collider& other) {
  // A ragdoll can bring several colliders through the zone; ended is set before the delay so later
  // ones schedule nothing.
  if (!other.object().compareTag("Player") || ended) return;
  ended = true;
  invoke("DelayedFinish", 0.5f);
}

void finishplayercollider::DelayedFinish() {
  if (Main* m = mainScript.get()) m->Finish();
}

}  // namespace heist
