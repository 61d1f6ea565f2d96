// A house of the island: for sale, playable (being robbed) or robbed, with its loot, its reward and its
// police countdown. On each house object; Main lists them in play order.
#pragma once

#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class HousePrefab : public Behaviour {
  HEIST_COMPONENT(HousePrefab)
 public:
  int32_t houseid = 0;
  int32_t housecost = 0;     // dollars paid when the house is cleared
  int32_t policeTimer = 0;   // seconds of countdown when it becomes playable; 0 or less: none
  Ref<GameObject> types;     // its children are the house's loot items

  void MakeMePlayable();
  void ImRobbed();
};

}  // namespace heist
