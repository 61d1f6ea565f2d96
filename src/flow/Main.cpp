#include "flow/Main.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>

#include "flow/RENEWKOSTIL.h"
#include "flow/nextisland.h"
#include "hands/HandController.h"
#include "houses/HousePrefab.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings.h"
#include "platform/store/save_store.h"
#include "platform/time/random.h"
#include "player/RagdollController.h"
#include "police/policeMenu.h"
#include "services/AM_Analytics.h"
#include "view/SmoothCamera.h"
#include "view/scaler.h"

namespace heist {

Ref<Main> Main::main;

HEIST_REGISTER(Main) {
  return std::move(describe<Main>("Main")
                       .field("lvl", &Main::lvl)
                       .field("levels", &Main::levels)
                       .field("leftHandController", &Main::leftHandController)
                       .field("rightHandController", &Main::rightHandController)
                       .field("itemFindParticle", &Main::itemFindParticle)
                       .field("blockDestroyBarticle", &Main::blockDestroyBarticle)
                       .field("finishPanelAnim", &Main::finishPanelAnim)
                       .field("losePanelAnim", &Main::losePanelAnim)
                       .field("playerrig", &Main::playerrig)
                       .field("lvltexts", &Main::lvltexts)
                       .field("leveltext", &Main::leveltext)
                       .field("numberlevel", &Main::numberlevel)
                       .field("playerscript", &Main::playerscript)
                       .field("car", &Main::car)
                       .field("moneyprefab", &Main::moneyprefab)
                       .field("housemenuscale", &Main::housemenuscale)
                       .field("buyhousetext", &Main::buyhousetext)
                       .field("moneytext", &Main::moneytext)
                       .field("pelvis", &Main::pelvis)
                       .field("houses", &Main::houses)
                       .field("selfcar", &Main::selfcar)
                       .field("camerasc", &Main::camerasc)
                       .field("randombrickmaterials", &Main::randombrickmaterials)
                       .field("moneyincomeanim", &Main::moneyincomeanim)
                       .field("pilicemens", &Main::pilicemens)
                       .field("mainselfrig", &Main::mainselfrig)
                       // Called by the scene's controls and by delayed calls.
                       .operation("NewContinueButton", &Main::NewContinueButton)
                       .operation("RestartGame", &Main::RestartGame)
                       .operation("HouseClear", &Main::HouseClear)
                       .operation("NewHouseClear", &Main::NewHouseClear)
                       .operation("NextLevel", &Main::NextLevel)
                       .operation("LevelRestart", &Main::LevelRestart)
                       .operation("UnlockIsland", &Main::UnlockIsland)
                       .operation("CloseBuy", &Main::CloseBuy)
                       .operation("BreakBlock", &Main::BreakBlock)
                       .operation("Createmoney", &Main::Createmoney)
                       .operation("DeleteSave", &Main::DeleteSave));
}

int32_t addDollars(int32_t money, int64_t amount) {
  int64_t sum = int64_t{money} + amount;
  sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(sum);
}

static std::string houseKey(int32_t id) { return "house" + std::to_string(id); }

SaveStore& Main::store() const { return *scene().services().store; }

WallTime Main::now() const {
  WallClock* clock = scene().services().wallClock;
  return clock ? clock->now() : std::chrono::system_clock::now();
}

void Main::onCreate() {
  main = this;
  // Room for a large house's loot and its list, so starting a round takes no memory.
  roundLoot_.reserve(64);
  levelStealItems.reserve(64);
  // The interstitial unit is the one the ads service uses; the scene may run without settings (tools, tests).
  if (Settings* settings = scene().services().settings)
    if (!settings->interstitialAdUnitId.empty()) adUnitId = settings->interstitialAdUnitId;
}

void Main::onStart() {
  SaveStore& s = store();
  lastads = now();
  if (s.hasKey("lvl"))
    lvl = s.getInt("lvl");
  else
    s.setInt("lvl", 0);
  if (s.hasKey("money"))
    playermoney = s.getInt("money");
  else
    s.setInt("money", 0);
  playerReservedMoney = s.getInt("RESmoney");
  ChangeMoney();
  // A scene with no houses (the level sequence) plays no house round: its levels are built by its controls.
  if (houses.empty()) return;
  if (GameObject* house = houseAt(s.getInt("lvl"), "at start")) NewLevelChanger(*house);
}

// The house of element `index` of houses. A saved "lvl" that names no house (a save from another island, or
// one changed by hand) is reported and no round is started: the player can still pick a house at its
// prompt, and the save is left as it is.
GameObject* Main::houseAt(int32_t index, const char* when) const {
  if (index >= 0 && index < static_cast<int32_t>(houses.size()) && houses[index].live() &&
      houses[index]->get<HousePrefab>() != nullptr)
    return houses[index].get();
  std::cerr << "heist: saved progress " << store().path().string() << ": \"lvl\" holds " << index
            << ", but the island has " << houses.size() << " houses (0 to " << int(houses.size()) - 1
            << "); no round is started " << when << "\n";
  return nullptr;
}

void Main::ChangeMoney() {
  if (moneytext) moneytext->setText(std::to_string(store().getInt("money")) + "$");
}

void Main::DeleteSave() { store().deleteAll(); }

// --- Starting a round ---

// Loot may be grabbed only while its house is in play: a hand takes an item tagged "Object1" or one whose
// ObjectsInfo flags are both on.
static void setGrabbable(GameObject& item, bool on) {
  item.setTag(on ? "Object1" : "Untagged");
  for (auto& c : item.components()) {
    if (c->destroyed() || c->typeInfo().name != "ObjectsInfo") continue;
    LoadContext ctx("ObjectsInfo");
    for (const char* flag : {"isInteractable", "isUsable"})
      if (const FieldInfo* f = c->typeInfo().findField(flag)) f->read(*c, Json(on), ctx);
  }
}

void Main::startRound(GameObject& house) {
  HousePrefab* prefab = house.get<HousePrefab>();
  GameObject* previous = reservedhouse.get();
  reservedhouse = &house;
  if (AM_Analytics* ads = AM_Analytics::Instance.get()) ads->GameStartLEvelReport(prefab ? prefab->houseid : 0, lvl);
  // The round's list holds the loot of the house in play and nothing else. Items still listed from a
  // house left behind (a prompt tapped in the middle of a round) could only be delivered at that house's
  // spawn, where the zone no longer is, and would hold the round open for ever: they leave the list and
  // can no longer be grabbed. A house started twice lists each of its items once.
  std::vector<GameObject*>& loot = roundLoot_;
  loot.clear();
  if (prefab && prefab->types)
    for (GameObject* item : prefab->types->children())
      if (!item->destroyed()) loot.push_back(item);
  std::vector<Ref<GameObject>> kept;
  for (const Ref<GameObject>& item : levelStealItems) {
    GameObject* o = item.get();
    if (o == nullptr) continue;
    if (std::find(loot.begin(), loot.end(), o) == loot.end()) setGrabbable(*o, false);
  }
  levelStealItems.clear();
  for (GameObject* item : loot) {
    setGrabbable(*item, true);
    levelStealItems.emplace_back(item);
  }
  if (previous && previous != &house)
    if (HousePrefab* left = previous->get<HousePrefab>(); left && left->types)
      for (GameObject* item : left->types->children())
        if (!item->destroyed()) setGrabbable(*item, false);
  clearedhouse = nullptr;
  // The round counter a player reads: the house in play, counted from 1.
  if (numberlevel) numberlevel->setText("LVL " + std::to_string(lvl + 1));
  if (housemenuscale) housemenuscale->Off();
  SetInCar(false);
  if (GameObject* spawn = house.findChild("PlayerSpawn")) {
    Vec3 at = spawn->position();
    object().setPosition(at);
    placeRobber(at);
    if (playerscript) playerscript->respawnAt = at;  // where a fall puts the robber back
  }
  if (prefab) prefab->MakeMePlayable();
}

void Main::NewLevelChanger(GameObject& house) {
  startRound(house);
  if (!randombrickmaterials.empty()) {
    int n = static_cast<int>(randombrickmaterials.size());
    int index = scene().services().random ? scene().services().random->range(0, n) : 0;
    randombrikmat = randombrickmaterials[index];
  }
}

void Main::BuyHouse(GameObject& house) { startRound(house); }

void Main::SetSpawn() {
  int32_t id = store().getInt("lasthouseid");
  if (id < 2) return;
  HousePrefab* found = nullptr;
  for (HousePrefab* h : scene().findAll<HousePrefab>())
    if (h->houseid == id) found = h;
  if (found == nullptr) return;  // no house of that id on this island: the player stays where they are
  if (GameObject* exit = found->object().findChild("PLAYEREXIT")) placeRobber(exit->position());
}

// Puts the robber at a point. The ragdoll's parts walk away from its root object, which stays where it was
// put; moving the root carries every part by the same distance. So the root goes where the hips, carried
// along, come to stand over the point: a robber that walked or drove far from the root still lands there.
void Main::placeRobber(Vec3 at) {
  if (!playerrig) return;
  Vec3 root = playerrig->position();
  Vec3 stray(0.0f);
  if (playerscript)
    if (GameObject* hips = playerscript->Root.get(); hips && hips != playerrig.get()) {
      stray = hips->position() - root;
      stray.y = 0.0f;
    }
  playerrig->setPosition(at - stray);
  if (playerscript) playerscript->StopMoving();  // it arrives at rest, not still running or falling
}

void Main::SetInCar(bool what) {
  if (selfcar) selfcar->setActive(what);
  if (camerasc) camerasc->incar = what;
  if (playerscript) playerscript->incar = what;
}

// --- Stealing ---

static void switchOffGrabbing(GameObject& item) {
  // The hands' own record of a loot item: no hand may grab it again.
  for (auto& c : item.components()) {
    if (c->destroyed() || c->typeInfo().name != "ObjectsInfo") continue;
    LoadContext ctx("ObjectsInfo");
    for (const char* flag : {"isInteractable", "isUsable"})
      if (const FieldInfo* f = c->typeInfo().findField(flag)) f->read(*c, Json(false), ctx);
  }
}

void Main::onZoneEntered(Collider& other) {
  GameObject& item = other.object();
  Ref<GameObject> ref(item);
  auto it = std::find(levelStealItems.begin(), levelStealItems.end(), ref);
  if (it == levelStealItems.end()) return;
  switchOffGrabbing(item);
  item.setTag("Untagged");
  item.setLayer(13);
  levelStealItems.erase(it);
  if (leftHandController) leftHandController->BreakJoint();
  if (rightHandController) rightHandController->BreakJoint();
  if (RigidBody* body = item.get<RigidBody>()) body->setKinematic(true);
  if (itemFindParticle) scene().instantiate(*itemFindParticle, item.position(), kIdentity).setActive(true);
  startRoutine(ItemDestroy(ref));
  if (levelStealItems.empty()) {
    if (policeMenu* police = policeMenu::main.get()) police->StopTimer();
    if (moneyincomeanim) moneyincomeanim->setTrigger("go");
    Createmoney();  // the money income: coins fly from the zone toward the counter
    invoke("NewHouseClear", 2.0f);
  }
}

Routine Main::ItemDestroy(Ref<GameObject> item) {
  while (GameObject* o = item.get()) {
    if (!(o->localScale().x > 0.05f)) {
      scene().destroy(*o);
      co_return;
    }
    Vec3 from = o->position();
    Vec3 to = object().position();
    Vec3 d = to - from;
    float len = glm::length(d);
    o->setPosition(len <= 0.2f ? to : from + d / len * 0.2f);
    o->setLocalScale(o->localScale() * 0.95f);
    co_await seconds(0.01);
  }
}

void Main::Createmoney() { startRoutine(CreatemoneySteps()); }

Routine Main::CreatemoneySteps() {
  for (int i = 0; i < 8; ++i) {
    if (moneyprefab) scene().instantiate(*moneyprefab, object().position(), kIdentity).setActive(true);
    co_await seconds(0.2);
  }
}

void Main::BreakBlock() { ++blocksBreaked; }

// --- Ending a round ---

void Main::adSpacing() {
  AM_Analytics* service = AM_Analytics::Instance.get();
  if (service) service->VideoLoaded();
  AdsSdk* sdk = scene().services().ads;
  if (sdk == nullptr || !sdk->isInterstitialReady(adUnitId)) return;
  WallTime t = now();
  double since = std::chrono::duration<double>(t - lastads).count();
  if (since > kAdSpacingSeconds) {
    sdk->showInterstitial(adUnitId);
    if (service) service->AdStarted();
    lastads = t;
  }
}

void Main::bannerStep() {
  AM_Analytics* service = AM_Analytics::Instance.get();
  if (!bannerloadedyet) {
    bannerloadedyet = true;
    if (service) service->LoadBanner();
  }
  if (service) service->ShowBanned();
}

void Main::NewHouseClear() {
  GameObject* house = reservedhouse.get();
  HousePrefab* prefab = house ? house->get<HousePrefab>() : nullptr;
  if (prefab == nullptr) return;  // no house in play
  AM_Analytics* service = AM_Analytics::Instance.get();
  SaveStore& s = store();
  // The clear's keys, and the renewal that the twentieth clear brings, land together or not at all: a
  // kill in the middle never leaves "lvl" advanced without its reward.
  s.group([&] {
    lvl = lvl + 1;
    s.setInt("lvl", lvl);
    if (service) service->LoadInterstitial();
    if (service) service->GameCompleteLevelReport("win", prefab->houseid, lvl);
    s.setInt("lasthouseid", prefab->houseid);
    if (lvl > 2) adSpacing();
    if (prefab->houseid > 0) bannerStep();
    s.setInt(houseKey(prefab->houseid), 1);
    s.setInt("money", addDollars(s.getInt("money"), prefab->housecost));
    ChangeMoney();
    if (lvl == 20)
      if (RENEWKOSTIL* renew = RENEWKOSTIL::main.get()) renew->CompleteRenew();
  });
  clearedhouse = house;
  if (finishPanelAnim) finishPanelAnim->play("FinishOpen");
}

void Main::HouseClear() {
  GameObject* house = reservedhouse.get();
  HousePrefab* prefab = house ? house->get<HousePrefab>() : nullptr;
  if (prefab == nullptr) return;
  // The finish panel's "drive" control after the house was already cleared by its last delivery: the
  // reward and the progress are in, so only the getaway happens (robbed look, out at the exit, car mode).
  if (clearedhouse.get() == house) {
    prefab->ImRobbed();
    if (finishPanelAnim) finishPanelAnim->play("FinishClose");
    if (GameObject* exit = house->findChild("PLAYEREXIT")) placeRobber(exit->position());
    SetInCar(true);
    return;
  }
  if (policeMenu* police = policeMenu::main.get()) police->StopTimer();
  AM_Analytics* service = AM_Analytics::Instance.get();
  SaveStore& s = store();
  s.group([&] {
    lvl = lvl + 1;
    s.setInt("lvl", lvl);
    if (service) service->LoadInterstitial();
    if (service) service->GameCompleteLevelReport("win", prefab->houseid, lvl);
    s.setInt("lasthouseid", prefab->houseid);
    if (prefab->houseid > 2) adSpacing();
    if (prefab->houseid > 0) bannerStep();
    s.setInt(houseKey(prefab->houseid), 1);
    s.setInt("money", addDollars(s.getInt("money"), prefab->housecost));
    ChangeMoney();
    prefab->ImRobbed();
    if (GameObject* exit = house->findChild("PLAYEREXIT")) placeRobber(exit->position());
    SetInCar(true);
    if (lvl == 19)
      if (RENEWKOSTIL* renew = RENEWKOSTIL::main.get()) renew->CompleteRenew();
  });
}

void Main::Finish() {
  AM_Analytics* service = AM_Analytics::Instance.get();
  if (lvl > 1 && service) service->HideBanned();
  if (service) service->LoadInterstitial();
  if (lvl > 1) adSpacing();
  if (finishPanelAnim) finishPanelAnim->play("FinishOpen");
  lvl = lvl + 1;
  if (lvl == static_cast<int32_t>(levels.size())) lvl = 2;
  store().setInt("lvl", lvl);
}

void Main::NewContinueButton() {
  if (GameObject* house = reservedhouse.get())
    if (HousePrefab* prefab = house->get<HousePrefab>()) prefab->ImRobbed();
  if (finishPanelAnim) finishPanelAnim->play("FinishClose");
  if (GameObject* next = houseAt(store().getInt("lvl"), "after the clear")) NewLevelChanger(*next);
}

// --- Losing ---

void Main::LoseLevel() { startRoutine(LoseLevelSteps()); }

Routine Main::LoseLevelSteps() {
  loose = true;
  if (pilicemens) {
    // Over the robber itself: its parts walk away from the rig's root, which stays where the round put it.
    GameObject* hips = playerscript ? playerscript->Root.get() : nullptr;
    Vec3 robber = hips ? Vec3(hips->position().x, playerrig ? playerrig->position().y : 0.0f, hips->position().z)
                       : (playerrig ? playerrig->position() : Vec3(0.0f));
    Vec3 above = robber + Vec3(0.0f, 10.0f, 0.0f);
    GameObject& police = scene().instantiate(*pilicemens);
    police.setPosition(above);
    police.setActive(true);
  }
  co_await realMilliseconds(3000);
  if (losePanelAnim) losePanelAnim->play("FinishOpen");
}

void Main::RestartGame() {
  if (SceneManager* scenes = scene().services().scenes) scenes->requestLoad(0);
}

// --- Level flow ---

void Main::buildLevel() {
  levelStealItems.clear();
  if (leveltext && lvl >= 0 && lvl < static_cast<int32_t>(lvltexts.size())) leveltext->setText(lvltexts[lvl]);
  if (numberlevel) numberlevel->setText("LVL " + std::to_string(lvl + 1));
  if (GameObject* live = curentLevel.get()) scene().destroy(*live);
  curentLevel = nullptr;
  levelStealItemParent = nullptr;
  if (lvl < 0 || lvl >= static_cast<int32_t>(levels.size()) || !levels[lvl]) {
    std::cerr << "heist: there is no level " << lvl << " (the scene has " << levels.size() << ")\n";
    return;
  }
  const GameObject& level = *levels[lvl];
  GameObject& copy = scene().instantiate(level, level.position(), level.rotation());
  copy.setActive(true);
  curentLevel = copy;
  levelStealItemParent = copy.child(0);
  if (GameObject* parent = levelStealItemParent.get())
    for (GameObject* item : parent->children()) levelStealItems.emplace_back(item);
}

void Main::LevelCreate() {
  if (lvl > 1) bannerStep();
  buildLevel();
}

void Main::LevelRestart() {
  if (playerrig) {
    // The robber stands at the start again, however far it walked from its root or whatever pose it fell in.
    playerrig->setLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
    if (playerscript) playerscript->StandAt(playerrig->position());
  }
  if (lvl > 1) bannerStep();
  if (playerscript) playerscript->DontHoldFuckingson();
  buildLevel();
}

void Main::NextLevel() {
  if (playerscript) playerscript->DontHoldFuckingson();
  if (playerrig) {
    // The robber stands at the start again, however far it walked from its root or whatever pose it fell in.
    playerrig->setLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
    if (playerscript) playerscript->StandAt(playerrig->position());
  }
  LevelCreate();
  if (finishPanelAnim) finishPanelAnim->play("FinishClose");
}

// --- Islands ---

void Main::OpenNexIslandMenu(GameObject& stopsign) {
  if (housemenuscale && housemenuscale->go) return;
  reservedstopisland = stopsign;
  nextisland* gate = stopsign.get<nextisland>();
  if (gate == nullptr) return;
  if (store().getInt("islands" + std::to_string(gate->levelid)) != 1) {
    if (buyhousetext) {
      char prompt[64];
      std::snprintf(prompt, sizeof prompt, "Unlock next island for %d$?", int(gate->levelcost));
      buyhousetext->setText(prompt);
    }
    if (housemenuscale) housemenuscale->On();
  }
}

void Main::UnlockIsland() {
  GameObject* stop = reservedstopisland.get();
  nextisland* gate = stop ? stop->get<nextisland>() : nullptr;
  if (gate == nullptr) {  // nothing on offer: nothing to buy
    CloseBuy();
    return;
  }
  SaveStore& s = store();
  if (s.getInt("money") < gate->levelcost) {
    CloseBuy();
    return;
  }
  s.group([&] {
    s.setInt("money", addDollars(s.getInt("money"), -int64_t{gate->levelcost}));
    s.setInt("islands" + std::to_string(gate->levelid), 1);
  });
  ChangeMoney();
  gate->ImUnlocked();
  reservedstopisland = nullptr;
  if (housemenuscale) housemenuscale->Off();
}

void Main::CloseBuy() {
  if (housemenuscale) housemenuscale->Off();
  reservedstopisland = nullptr;
}

}  // namespace heist
