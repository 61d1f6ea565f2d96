/*
 * Switches a house between its looks and paints them in its colour scheme. At start the save store
 * decides whether the house already counts as robbed; later calls move it to playable or robbed by
 * toggling whole objects. Painting is separate from that flow and reads housetype as a shared
 * index into the material lists.
 */
#include "houses/HousePrefab.h"

#include <stdexcept>
#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"
#include "police/policeMenu.h"

namespace heist {

HEIST_REGISTER(HousePrefab) {
  return std::move(describe<HousePrefab>("HousePrefab")
                       .field("wallmats", &HousePrefab::wallmats)
                       .field("roofmats", &HousePrefab::roofmats)
                       .field("maskmats", &HousePrefab::maskmats)
                       .field("housetype", &HousePrefab::housetype)
                       .field("housecost", &HousePrefab::housecost)
                       .field("houseid", &HousePrefab::houseid)
                       .field("playable", &HousePrefab::playable)
                       .field("showcase", &HousePrefab::showcase)
                       .field("fences", &HousePrefab::fences)
                       .field("done", &HousePrefab::done)
                       .field("types", &HousePrefab::types)
                       .field("selfcost", &HousePrefab::selfcost)
                       .field("policeTimer", &HousePrefab::policeTimer)
                       .operation("ImRobbed", &HousePrefab::ImRobbed)
                       .operation("MakeMePlayable", &HousePrefab::MakeMePlayable));
}

// A look that is not set is skipped, so a house without fences, for example, still changes state.
static void show(const Ref<GameObject>& look, bool shown) {
  if (GameObject* o = look.get()) o->setActive(shown);
}

void HousePrefab::onStart() {
  // The key joins the prefix and the id, so houseid 7 reads "house7". Any value other than 1
  // leaves the looks as the scene has them.
  if (scene().services().store->getInt("house" + std::to_string(houseid)) == 1) ImRobbed();
}

void HousePrefab::MakeMePlayable() {
  show(showcase, false);
  show(fences, false);
  show(playable, true);
  // The looks have already switched by now, so a scene without a policeMenu still opens the house,
  // just with no countdown.
  if (policeTimer > 0)
    if (policeMenu* police = policeMenu::main.get()) police->StartTimer(policeTimer);
}

void HousePrefab::ImRobbed() {
  show(showcase, false);
  show(playable, false);
  show(done, true);
}

static void collectActiveRenderers(GameObject& o, std::vector<MeshRenderer*>& out) {
  // An inactive object ends the descent, so neither its renderers nor those below it are painted
  // or counted.
  if (!o.activeInHierarchy()) return;
  for (MeshRenderer* r : o.getAll<MeshRenderer>()) out.push_back(r);
  for (GameObject* c : o.children()) collectActiveRenderers(*c, out);
}

int HousePrefab::ChangeColor() {
  struct Pass {
    const Ref<GameObject>* look;
    const char* lookName;
    size_t child;
    const std::vector<MaterialRef>* mats;
    const char* matsName;
  };
  // Each row pairs one child of a look with its material list. The playable look takes wallmats
  // for both children, while the other two take roofmats for child 1.
  const Pass passes[] = {
      {&playable, "playable", 0, &wallmats, "wallmats"}, {&playable, "playable", 1, &wallmats, "wallmats"},
      {&showcase, "showcase", 0, &wallmats, "wallmats"}, {&showcase, "showcase", 1, &roofmats, "roofmats"},
      {&done, "done", 0, &wallmats, "wallmats"},         {&done, "done", 1, &roofmats, "roofmats"},
  };
  const std::string house = "house " + object().path() + " (houseid " + std::to_string(houseid) + ")";
  int painted = 0;
  for (const Pass& p : passes) {
    // Checked per pass, so an index can fit one list and fail on another: with 3 wallmats, 2
    // roofmats and housetype 2, the first three passes paint and the fourth throws. An empty list
    // rejects every housetype.
    if (housetype < 0 || housetype >= static_cast<int32_t>(p.mats->size()))
      throw std::runtime_error(house + ": housetype " + std::to_string(housetype) + " is no index of " + p.matsName +
                               " (" + std::to_string(p.mats->size()) + " materials)");
    MaterialRef m = (*p.mats)[housetype];
    GameObject* look = p.look->get();
    if (look == nullptr) throw std::runtime_error(house + ": " + p.lookName + " is not set");
    GameObject* child = look->child(p.child);
    if (child == nullptr)
      throw std::runtime_error(house + ": the look " + p.lookName + " has no child at index " +
                               std::to_string(p.child));
    std::vector<MeshRenderer*> renderers;
    collectActiveRenderers(*child, renderers);
    // Every material slot gets the same material: a renderer with 3 slots receives a list of
    // three, yet adds only one to the count.
    for (MeshRenderer* r : renderers) {
      // The material itself, not a copy: every house of the scheme shares it.
      if (r->materialCount() >= 2)
        r->setMaterials(std::vector<MaterialRef>(r->materialCount(), m));
      else
        r->setMaterial(m);
      r->useLightProbes = false;
      r->useReflectionProbes = false;
      r->castShadows = false;
      r->receiveShadows = false;
      ++painted;
    }
  }
  return painted;
}

}  // namespace heist
