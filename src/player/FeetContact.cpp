/*
 * Passes a foot's contact on to its controller, doing nothing when the reference is empty, and
 * registers that reference as a required field.
 */
#include "player/FeetContact.h"

#include "platform/scene/fields.h"
#include "player/RagdollController.h"

namespace heist {

void FeetContact::onContact(const Contact& contact) {
  if (RagdollController* player = RagdollPlayer.get()) player->OnFeetContact();
}

HEIST_REGISTER(FeetContact) {
  return std::move(
      describe<FeetContact>("FeetContact").field("RagdollPlayer", &FeetContact::RagdollPlayer, Need::Required));
}

}  // namespace heist
