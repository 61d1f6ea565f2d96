// The tap target of a house's purchase prompt: a tap starts the round of that house. Three levels below
// the house object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class popupclick : public Behaviour {
  HEIST_COMPONENT(popupclick)
 public:
  void onStart() override;
  void onTapped() override;

 private:
  Ref<Main> mainscr;
};

}  // namespace heist
