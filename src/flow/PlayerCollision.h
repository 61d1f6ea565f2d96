// A part of the robber that knows the game controller. On player objects; it finds Main at its start.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class PlayerCollision : public Behaviour {
  HEIST_COMPONENT(PlayerCollision)
 public:
  void onStart() override;
  Main* controller() const;

 private:
  Ref<Main> mainScript;
};

}  // namespace heist
