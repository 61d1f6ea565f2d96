#include "houses/housetrigger.h"

#include "flow/find_main.h"
#include "platform/scene/fields.h"
#include "player/RagdollController.h"

namespace heist {

HEIST_REGISTER(housetrigger) {
  return std::move(describe<housetrigger>("housetrigger").field("popup", &housetrigger::popup));
}

void housetrigger::onStart() { mainscr = findMain(scene()); }

void housetrigger::onZoneEntered(Collider& other) {
  if (other.object().layer() != 11) return;
  checkforplayer = true;
  if (popup) popup->setBool("go", true);
  // One watch at a time: each of the robber's parts walking in (and a ragdoll's limbs swing in and out all
  // the time) would start another, and a robber who stays near a house would pile them up for ever, each
  // asking the same question.
  if (watcher_ != 0 && scene().scheduler().running(watcher_)) return;
  watcher_ = startRoutine(CheckPlayer());
}

Routine housetrigger::CheckPlayer() {
  while (checkforplayer) {
    co_await seconds(kWatchSeconds);
    Main* m = mainscr.get();
    // Measured to the robber's hips: the rig's root stays where the round put the robber, however far it
    // has walked since, and the prompt of the house it walked up to would hide at once.
    GameObject* rig = m ? m->playerrig.get() : nullptr;
    if (m && m->playerscript)
      if (GameObject* hips = m->playerscript->Root.get()) rig = hips;
    if (rig && glm::distance(rig->position(), object().position()) > kHideDistance) {
      if (popup) popup->setBool("go", false);
      checkforplayer = false;
    }
  }
}

}  // namespace heist
