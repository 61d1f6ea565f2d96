// Tells the robber's controller when a foot starts touching anything. On each foot object.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class RagdollController;

class FeetContact : public Behaviour {
  HEIST_COMPONENT(FeetContact)
 public:
  Ref<RagdollController> RagdollPlayer;
  void onContact(const Contact& contact) override;
};

}  // namespace heist
