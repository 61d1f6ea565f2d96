#include "flow/levelstart.h"

#include "flow/Main.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(levelstart) {
  return std::move(describe<levelstart>("levelstart").operation("BuildLevel", &levelstart::BuildLevel));
}

// Not in onStart itself: every onStart of the scene (the controller's reading of "lvl" among them) has run
// by the time the frame's delayed calls are due.
void levelstart::onStart() { invoke("BuildLevel", 0.0f); }

void levelstart::BuildLevel() {
  if (Main* m = Main::main.get()) m->LevelRestart();
}

}  // namespace heist
