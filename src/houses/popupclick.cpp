/*
 * Passes a tap on the prompt to Main as a purchase of the house above it, then closes the prompt.
 */
#include "houses/popupclick.h"

#include "flow/find_main.h"
#include "flow/platform_parts.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(popupclick) { return std::move(describe<popupclick>("popupclick")); }

void popupclick::onStart() { mainscr = findMain(scene()); }

void popupclick::onTapped() {
  GameObject* house = object().parent();
  // The parent is level one and two more steps reach level three; a shorter chain ends in null and
  // buys nothing.
  for (int up = 1; up < 3 && house; ++up) house = house->parent();
  if (house)
    if (Main* m = mainscr.get()) m->BuyHouse(*house);
  if (Animator* a = object().get<Animator>()) a->setBool("go", false);
}

}  // namespace heist
