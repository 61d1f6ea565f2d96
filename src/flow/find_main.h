// How the behaviours that hold a private reference to the game controller find it at their start: the
// Main behaviour of the scene object named "Main", or none when the scene has no such object.
#pragma once

#include "flow/Main.h"
#include "platform/scene/scene.h"

namespace heist {

inline Main* findMain(Scene& scene) {
  GameObject* o = scene.find("Main");
  return o ? o->get<Main>() : nullptr;
}

}  // namespace heist
