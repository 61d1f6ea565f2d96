// A control's way to another scene of the game: its operation Load asks for the scene of the given name
// (from the scene list) after the frame. On the island's "Levels" button and the levels scene's way back.
#pragma once

#include <string>

#include "platform/scene/behaviour.h"

namespace heist {

class sceneloader : public Behaviour {
  HEIST_COMPONENT(sceneloader)
 public:
  std::string sceneName;  // a name from the scene list: the file name without ".json"

  // Its scene control (a button of the island): asks for the load of sceneName at the end of the frame; a
  // name the scene list lacks is reported and nothing changes.
  void Load();
};

}  // namespace heist
