// A house of the island: for sale, playable (being robbed) or robbed, with its loot, its reward and its
// police countdown. On each house object; Main lists them in play order.
#pragma once

#include <cstdint>
#include <vector>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class HousePrefab : public Behaviour {
  HEIST_COMPONENT(HousePrefab)
 public:
  std::vector<MaterialRef> wallmats;  // wall material of each colour scheme
  std::vector<MaterialRef> roofmats;  // roof material of each colour scheme
  std::vector<MaterialRef> maskmats;  // kept for the scene; nothing reads it
  int32_t housetype = 0;              // colour scheme: index into wallmats and roofmats
  int32_t housecost = 0;              // dollars paid when the house is cleared
  int32_t houseid = 0;
  Ref<GameObject> playable;  // the open look, while it is robbed
  Ref<GameObject> showcase;  // the closed look, for sale
  Ref<GameObject> fences;
  Ref<GameObject> done;     // the robbed look
  Ref<GameObject> types;    // its children are the house's loot items
  Ref<TextMesh> selfcost;   // the price label, authored with the house
  int32_t policeTimer = 0;  // seconds of countdown when it becomes playable; 0 or less: none

  void onStart() override;
  // Called by Main as the house's round starts: the playable look replaces the showcase and the fences, and
  // a house with a policeTimer above 0 starts the countdown.
  void MakeMePlayable();
  // Called by Main after the house is cleared (the continue and drive-away controls): the robbed look alone.
  void ImRobbed();
  // The authoring command "ChangeColor" (`heist change-color`): paints the three looks with the materials of the
  // house's colour scheme. Returns the number of renderers painted. Fails (std::runtime_error) when housetype is no
  // index of both material lists or a look lacks its two children; renderers painted before that keep their material.
  int ChangeColor();
};

}  // namespace heist
