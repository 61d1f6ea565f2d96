/*
 * Turns a layer-12 collider's entry into one countdown through policeMenu.
 */
#include "police/ALARM.h"

#include "platform/scene/fields.h"
#include "police/policeMenu.h"

namespace heist {

HEIST_REGISTER(ALARM) { return std::move(describe<ALARM>("ALARM").field("timerTime", &ALARM::timerTime)); }

void ALARM::onZoneEntered(Collider& other) {
  if (other.object().layer() != 12) return;
  if (camTriggered) return;
  policeMenu* police = policeMenu::main.get();
  // Returning before camTriggered is set leaves the alarm unspent, so an entry during a running
  // countdown can be followed by a later one.
  if (police == nullptr || police->on) return;
  if (GameObject* c = object().child(0))
    if (ClipPlayer* clip = c->get<ClipPlayer>()) clip->stop();
  camTriggered = true;
  police->StartTimer(timerTime);
}

}  // namespace heist
