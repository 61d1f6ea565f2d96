// The game controller: the round in play, the money, the loot still to deliver and the saved progress.
// One per scene, on the object named "Main"; others reach it through Main::main.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"
#include "platform/time/wall_clock.h"

namespace heist {

class RagdollController;
class HandController;
class SmoothCamera;
class scaler;
class SaveStore;

class Main : public Behaviour {
  HEIST_COMPONENT(Main)
 public:
  // The singleton, set in onCreate; reads as none once its scene is gone.
  static Ref<Main> main;

  int32_t lvl = 0;  // house flow: index into houses of the house in play; level flow: index into levels
  std::vector<Ref<GameObject>> levels;           // level templates, in play order
  std::vector<Ref<GameObject>> levelStealItems;  // loot of the round not yet delivered
  Ref<HandController> leftHandController;
  Ref<HandController> rightHandController;
  Ref<GameObject> itemFindParticle;      // effect left where a loot item is delivered
  Ref<GameObject> blockDestroyBarticle;  // effect where the clearing sphere breaks a brick loose
  Ref<ClipPlayer> finishPanelAnim;       // "FinishOpen" / "FinishClose"
  Ref<ClipPlayer> losePanelAnim;         // "FinishOpen"
  int32_t blocksBreaked = 0;
  Ref<GameObject> playerrig;  // root of the robber's ragdoll
  std::vector<std::string> lvltexts;
  Ref<UIText> leveltext;
  Ref<UIText> numberlevel;
  Ref<RagdollController> playerscript;
  Ref<GameObject> car;  // kept for the scene; nothing uses it
  Ref<GameObject> moneyprefab;
  Ref<scaler> housemenuscale;  // the purchase menu
  Ref<UIText> buyhousetext;
  int32_t playermoney = 0;  // the balance as it was at start; the balance itself is always read from the store
  Ref<UIText> moneytext;
  Ref<GameObject> pelvis;  // kept for the scene; nothing uses it
  int32_t playerReservedMoney = 0;  // dollars waiting at the trade house
  std::vector<Ref<GameObject>> houses;  // the houses of the island, in play order
  bool loose = false;  // the round is lost; steering is blocked until the scene reloads
  Ref<GameObject> selfcar;
  Ref<SmoothCamera> camerasc;
  std::vector<MaterialRef> randombrickmaterials;
  MaterialRef randombrikmat;  // this round's brick material
  Ref<Animator> moneyincomeanim;
  Ref<GameObject> pilicemens;  // police group dropped on the robber when a round is lost
  Ref<RigidBody> mainselfrig;  // kept for the scene; nothing uses it

  // Seconds of wall-clock time that must have passed since the last interstitial (strictly more).
  static constexpr double kAdSpacingSeconds = 30.0;

  void onCreate() override;
  void onStart() override;
  void onZoneEntered(Collider& other) override;

  void ChangeMoney();
  void DeleteSave();
  void BuyHouse(GameObject& house);
  void BreakBlock();
  void Finish();
  void HouseClear();
  void NewHouseClear();
  void LoseLevel();
  void RestartGame();
  void NewContinueButton();
  void NextLevel();
  void LevelCreate();
  void LevelRestart();
  void OpenNexIslandMenu(GameObject& stopsign);
  void UnlockIsland();
  void CloseBuy();
  void SetSpawn();
  void SetInCar(bool what);
  void NewLevelChanger(GameObject& house);
  void Createmoney();

  // Read-outs of the round's private state, for the tools and the tests.
  GameObject* reservedHouse() const { return reservedhouse.get(); }
  GameObject* reservedStopIsland() const { return reservedstopisland.get(); }
  GameObject* clearedHouse() const { return clearedhouse.get(); }
  GameObject* currentLevel() const { return curentLevel.get(); }
  bool bannerLoadedYet() const { return bannerloadedyet; }
  WallTime lastAds() const { return lastads; }
  const std::string& interstitialUnit() const { return adUnitId; }

 private:
  Routine ItemDestroy(Ref<GameObject> item);
  Routine CreatemoneySteps();
  Routine LoseLevelSteps();
  void startRound(GameObject& house);
  void placeRobber(Vec3 at);
  void adSpacing();
  void bannerStep();
  void buildLevel();
  GameObject* houseAt(int32_t index, const char* when) const;
  SaveStore& store() const;
  WallTime now() const;

  Ref<GameObject> levelStealItemParent;
  Ref<GameObject> curentLevel;
  std::string adUnitId = "4f1c2a9e7b3d6058";
  bool bannerloadedyet = false;
  WallTime lastads{};
  Ref<GameObject> reservedhouse;
  Ref<GameObject> reservedstopisland;
  Ref<GameObject> clearedhouse;  // the house whose clear this round has paid, until the next round starts
};

// The balance after adding `amount` to `money`, held within the 32-bit range.
int32_t addDollars(int32_t money, int64_t amount);

}  // namespace heist
