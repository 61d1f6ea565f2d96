// The game controller: the round in play, the money, the loot still to deliver and the saved progress.
// One per scene, on the object named "Main"; others reach it through Main::main.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class APRController;
class HandController;
class SmoothCamera;
class scaler;

class Main : public Behaviour {
  HEIST_COMPONENT(Main)
 public:
  // The singleton, set in onCreate; reads as none once its scene is gone.
  static Ref<Main> main;

  int32_t lvl = 0;
  std::vector<Ref<GameObject>> levelStealItems;
  Ref<HandController> leftHandController;
  Ref<HandController> rightHandController;
  Ref<GameObject> playerrig;
  Ref<APRController> playerscript;
  Ref<scaler> housemenuscale;
  int32_t playerReservedMoney = 0;
  std::vector<Ref<GameObject>> houses;
  bool loose = false;
  Ref<GameObject> selfcar;
  Ref<SmoothCamera> camerasc;

  void BuyHouse(GameObject& house);
  void ChangeMoney();
  void LoseLevel();
  void Finish();
  void OpenNexIslandMenu(GameObject& stopsign);
};

}  // namespace heist
