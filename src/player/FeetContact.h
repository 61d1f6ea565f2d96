// Tells the robber's controller when a foot starts touching anything. On each foot object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class APRController;

class FeetContact : public Behaviour {
  HEIST_COMPONENT(FeetContact)
 public:
  Ref<APRController> APR_Player;
  void onContact(const Contact& contact) override;
};

}  // namespace heist
