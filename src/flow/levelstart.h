// The level sequence's scene opens on its level: at the end of the first frame, once the game controller
// has read the saved level counter, the level it names is built and the robber put at its start (the
// controller's LevelRestart, as the restart control does). On one object of the level sequence's scene.
#pragma once

#include "platform/scene/behaviour.h"

namespace heist {

class levelstart : public Behaviour {
  HEIST_COMPONENT(levelstart)
 public:
  void onStart() override;
  // The delayed call from onStart (after every onStart of the scene): a saved "lvl" that names no level
  // starts the sequence again, then Main builds the level (Main::LevelRestart).
  void BuildLevel();
};

}  // namespace heist
