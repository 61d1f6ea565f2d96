/*
 * Erases the saved progress and repaints the world, with the save store as the link between the
 * two halves. CompleteRenew leaves "renew" at 1 and asks for a reload; the onStart of the reloaded
 * scene reads that flag and swaps the materials. The colours therefore change only when a scene
 * starts, never at the moment of the erase.
 */
#include "flow/RENEWKOSTIL.h"

#include "flow/Main.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/save_store.h"

namespace heist {

Ref<RENEWKOSTIL> RENEWKOSTIL::main;

HEIST_REGISTER(RENEWKOSTIL) {
  return std::move(describe<RENEWKOSTIL>("RENEWKOSTIL")
                       .field("colorone", &RENEWKOSTIL::colorone)
                       .field("colortwo", &RENEWKOSTIL::colortwo)
                       .field("colorthree", &RENEWKOSTIL::colorthree)
                       .field("colorfour", &RENEWKOSTIL::colorfour)
                       .field("one", &RENEWKOSTIL::one)
                       .field("two", &RENEWKOSTIL::two)
                       .field("three", &RENEWKOSTIL::three)
                       .field("four", &RENEWKOSTIL::four)
                       .field("watermat", &RENEWKOSTIL::watermat)
                       .field("water", &RENEWKOSTIL::water)
                       .operation("CompleteRenew", &RENEWKOSTIL::CompleteRenew));
}

void RENEWKOSTIL::onCreate() { main = this; }

static void paint(const std::vector<Ref<MeshRenderer>>& set, const MaterialRef& material) {
  for (const Ref<MeshRenderer>& r : set)
    if (r) r->setMaterial(material);
}

void RENEWKOSTIL::onStart() {
  // Any value but 1 leaves the materials the scene was authored with.
  if (scene().services().store->getInt("renew") != 1) return;
  paint(colorone, one);
  paint(colortwo, two);
  paint(colorthree, three);
  paint(colorfour, four);
  if (water) water->setMaterial(watermat);
}

void RENEWKOSTIL::CompleteRenew() {
  // Both balances must be read before the group below, since deleteAll removes their keys.
  SaveStore& store = *scene().services().store;
  // The renewed world keeps the player's money: it waits at the trade house as reserved money. Money that
  // was already waiting there (not yet turned in) is kept with it.
  reservedmoney = store.getInt("money");
  int32_t waiting = store.getInt("RESmoney");
  // A negative waiting amount counts as zero, and addDollars holds the sum within 32 bits: 200
  // waiting and 500 in hand give a reserve of 700.
  int32_t reserve = addDollars(waiting > 0 ? waiting : 0, reservedmoney);
  store.group([&] {
    store.deleteAll();
    store.setInt("renew", 1);
    store.setInt("RESmoney", reserve);
  });
  // The scene is asked for by name first, then by index if the list lacks the name; with neither,
  // nothing reloads.
  if (SceneManager* scenes = scene().services().scenes) {
    if (scenes->indexOf(scene().name()) >= 0)
      scenes->requestLoad(scene().name());
    else if (scenes->currentIndex() >= 0)
      scenes->requestLoad(scenes->currentIndex());
  }
}

}  // namespace heist
