// The world's renewal after twenty cleared houses: erases the progress (keeping the balance in reserve)
// and switches the world to its renewed colours. One per scene.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class RENEWKOSTIL : public Behaviour {
  HEIST_COMPONENT(RENEWKOSTIL)
 public:
  static Ref<RENEWKOSTIL> main;
  void CompleteRenew();
};

}  // namespace heist
