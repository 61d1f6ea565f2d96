/*
 * Prices the gate, hides it if its island is already saved as open, and otherwise passes the
 * robber's arrival to Main, which runs the purchase and holds the money rules.
 */
#include "flow/nextisland.h"

#include "flow/Main.h"
#include "flow/find_main.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"

namespace heist {

HEIST_REGISTER(nextisland) {
  return std::move(describe<nextisland>("nextisland")
                       .field("levelcost", &nextisland::levelcost)
                       .field("levelid", &nextisland::levelid)
                       .field("selfcost", &nextisland::selfcost));
}

void nextisland::onStart() {
  mainscr = findMain(scene());
  if (selfcost) selfcost->setText(std::to_string(levelcost) + "$");
  // The key joins prefix and id, so levelid 2 reads "islands2"; gates sharing an id open together
  // after a reload.
  if (scene().services().store->getInt("islands" + std::to_string(levelid)) == 1) ImUnlocked();
}

void nextisland::onZoneEntered(Collider& other) {
  if (other.object().layer() != 11) return;
  if (Main* m = mainscr.get()) m->OpenNexIslandMenu(object());
}

void nextisland::ImUnlocked() { object().setActive(false); }

}  // namespace heist
