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
  Ref<GameObject> pelvis;               // kept for the scene; nothing uses it
  int32_t playerReservedMoney = 0;      // dollars waiting at the trade house
  std::vector<Ref<GameObject>> houses;  // the houses of the island, in play order
  bool loose = false;                   // the round is lost; steering is blocked until the scene reloads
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

  // Shows the stored balance on the money label. Called by Main itself after every change of "money" and
  // by the trade house when it pays out; changes only the label.
  void ChangeMoney();
  // The authoring command "Delete Save" (the tools panel, `heist delete-save`): erases every key of the
  // saved progress.
  void DeleteSave();
  // Called by a purchase prompt when it is tapped (popupclick): starts the round of that house as
  // NewLevelChanger does, without drawing a new brick material.
  void BuyHouse(GameObject& house);
  // Called by the clearing sphere (destroyssphere) for each brick it knocks loose: counts it in blocksBreaked.
  void BreakBlock();
  // The level flow's end of a level, called by the finish zones (finishplayercollider, fallingplatform) and
  // the levels scene's controls: hides the banner, loads and maybe shows an interstitial, opens the finish
  // panel and moves "lvl" on (back to 2 after the last level), saved.
  void Finish();
  // The finish panel's drive-away control (a scene control): pays a clear not yet paid (lvl, reward, the
  // house's robbed key, saved together) and puts the robber at PLAYEREXIT in car mode with the robbed look.
  void HouseClear();
  // The delayed call 2 s after the last loot item is delivered (onZoneEntered): the clear's keys and reward
  // saved together, the level_finish report, an interstitial and the banner as the rules allow, the renewal at
  // the twentieth clear, and the finish panel opened.
  void NewHouseClear();
  // Called by the police countdown (policeMenu) when it reaches 0: blocks steering (loose), drops the
  // police group over the robber and opens the lose panel 3 s later.
  void LoseLevel();
  // The lose panel's restart control (a scene control, the autoplay's tap): asks for the reload of scene 0 at
  // the end of the frame.
  void RestartGame();
  // The finish panel's continue control (a scene control): the cleared house shows its robbed look, the panel
  // closes and the round of house "lvl" begins.
  void NewContinueButton();
  // The levels scene's next control: the robber stands at the start, lets go, and the next level is built;
  // the finish panel closes.
  void NextLevel();
  // Builds the level of "lvl" (a copy of its template, its loot listed), with the banner from level 2 on.
  // Called by NextLevel.
  void LevelCreate();
  // The level start (levelstart) and the levels scene's restart control: the robber back at the start, hands
  // let go, and the level of "lvl" built afresh.
  void LevelRestart();
  // Called by an island gate (nextisland) when the robber reaches it: unless the island is open already or
  // the menu is up, remembers the gate and opens the purchase menu with its price.
  void OpenNexIslandMenu(GameObject& stopsign);
  // The purchase menu's yes control (a scene control): with money enough, pays the gate's price and saves the
  // island open (together), and the gate goes; otherwise the menu just closes.
  void UnlockIsland();
  // The purchase menu's no control (a scene control), and UnlockIsland when nothing can be bought: closes
  // the menu and forgets the gate.
  void CloseBuy();
  // Puts the robber at the PLAYEREXIT of the last house cleared (saved "lasthouseid", from house 2 on).
  // Called by nothing at present; kept as the game gives it.
  void SetSpawn();
  // Car mode on or off: the car object, the camera's and the player controller's incar flags. Called by
  // Main itself (a round's start turns it off, a clear's getaway on).
  void SetInCar(bool what);
  // Starts the round of a house: onStart with house "lvl", and NewContinueButton. Lists its loot, puts the
  // delivery zone and the robber at its PlayerSpawn, opens the house (MakeMePlayable) and draws the round's
  // brick material.
  void NewLevelChanger(GameObject& house);
  // The money income after the last delivery (Main itself): eight money items fly from the zone, one every
  // 0.2 s.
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
  Ref<GameObject> clearedhouse;         // the house whose clear this round has paid, until the next round starts
  std::vector<GameObject*> roundLoot_;  // startRound's list of the house's loot, kept to avoid allocating
};

// The balance after adding `amount` to `money`, held within the 32-bit range.
int32_t addDollars(int32_t money, int64_t amount);

}  // namespace heist
