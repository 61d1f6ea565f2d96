#include "player/FeetContact.h"

#include "platform/scene/fields.h"
#include "player/APRController.h"

namespace heist {

void FeetContact::onContact(const Contact& contact) {
  if (APRController* player = APR_Player.get()) player->OnFeetContact();
}

HEIST_REGISTER(FeetContact) {
  return std::move(describe<FeetContact>("FeetContact").field("APR_Player", &FeetContact::APR_Player, Need::Required));
}

}  // namespace heist
