// The world's renewal after twenty cleared houses: erases the progress (keeping the balance in reserve)
// and switches the world to its renewed colours. One per scene.
#pragma once

#include <cstdint>
#include <vector>

#include "flow/platform_parts.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class RENEWKOSTIL : public Behaviour {
  HEIST_COMPONENT(RENEWKOSTIL)
 public:
  static Ref<RENEWKOSTIL> main;
  std::vector<Ref<MeshRenderer>> colorone, colortwo, colorthree, colorfour;  // the four colour sets
  MaterialRef one, two, three, four;                                         // their renewed materials
  MaterialRef watermat;
  Ref<MeshRenderer> water;

  void onCreate() override;
  void onStart() override;
  // Called by Main at the twentieth clear: the whole progress erased in one write but for "renew" and the
  // balance kept as reserve ("RESmoney"), and the scene reloaded at the end of the frame.
  void CompleteRenew();

  int32_t reservedMoney() const { return reservedmoney; }

 private:
  int32_t reservedmoney = 0;  // the balance just before the last erase
};

}  // namespace heist
