#include "flow/levelstart.h"

#include <iostream>

#include "flow/Main.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"

namespace heist {

HEIST_REGISTER(levelstart) {
  return std::move(describe<levelstart>("levelstart").operation("BuildLevel", &levelstart::BuildLevel));
}

// Not in onStart itself: every onStart of the scene (the controller's reading of "lvl" among them) has run
// by the time the frame's delayed calls are due.
void levelstart::onStart() { invoke("BuildLevel", 0.0f); }

void levelstart::BuildLevel() {
  Main* m = Main::main.get();
  if (m == nullptr) return;
  const int32_t count = static_cast<int32_t>(m->levels.size());
  if (count > 0 && (m->lvl < 0 || m->lvl >= count)) {
    // A saved counter that names no level (changed by hand, or from a longer sequence) would leave the
    // robber on the start pad with nothing to play: say so, and begin the sequence again.
    SaveStore* store = scene().services().store;
    std::cerr << "heist: saved progress" << (store ? " " + store->path().string() : std::string())
              << ": the level counter holds " << m->lvl << ", but the level sequence has " << count << " levels (0 to "
              << count - 1 << "); starting again at the first\n";
    m->lvl = 0;
    if (store) store->setInt("lvl", 0);
  }
  m->LevelRestart();
}

}  // namespace heist
