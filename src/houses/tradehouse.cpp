#include "houses/tradehouse.h"

#include "flow/find_main.h"
#include "platform/scene/fields.h"
#include "platform/store/save_store.h"

namespace heist {

HEIST_REGISTER(tradehouse) {
  return std::move(describe<tradehouse>("tradehouse")
                       .field("moneyincomeanim", &tradehouse::moneyincomeanim)
                       .field("popup", &tradehouse::popup)
                       .operation("AddMoney", &tradehouse::AddMoney));
}

void tradehouse::onStart() {
  mainscr = findMain(scene());
  startRoutine(CheckPlayerMoney());
}

Routine tradehouse::CheckPlayerMoney() {
  for (;;) {
    co_await seconds(1.0);
    UpdateIcon();
  }
}

void tradehouse::UpdateIcon() {
  int32_t v = scene().services().store->getInt("RESmoney");
  playerHaveRes = v > 0;
  if (popup) popup->setBool("go", v > 0);
}

void tradehouse::onZoneEntered(Collider& other) {
  if (other.object().layer() != 11 || !playerHaveRes) return;
  Main* m = mainscr.get();
  if (m == nullptr) return;
  playerHaveRes = false;
  if (moneyincomeanim) moneyincomeanim->setTrigger("go");
  savedSeservedmoney = m->playerReservedMoney;
  m->playerReservedMoney = 0;
  // The amount is never held only here: the reserve leaves and the balance grows in one write. The
  // counter still shows the new balance two seconds later, when the money animation has played.
  SaveStore& store = *scene().services().store;
  store.group([&] {
    store.setInt("RESmoney", 0);
    store.setInt("money", addDollars(store.getInt("money"), savedSeservedmoney));
  });
  UpdateIcon();
  invoke("AddMoney", 2.0f);
}

void tradehouse::AddMoney() {
  if (Main* m = mainscr.get()) m->ChangeMoney();
  savedSeservedmoney = 0;
}

}  // namespace heist
