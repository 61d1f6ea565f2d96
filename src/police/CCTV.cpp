#include "police/CCTV.h"

#include "platform/scene/fields.h"
#include "police/policeMenu.h"

namespace heist {

HEIST_REGISTER(CCTV) { return std::move(describe<CCTV>("CCTV")); }

void CCTV::onZoneEntered(Collider& other) {
  if (other.object().layer() != 12) return;
  if (camTriggered) return;
  policeMenu* police = policeMenu::main.get();
  if (police == nullptr || police->on) return;
  GameObject* mount = object().parent() ? object().parent()->parent() : nullptr;
  if (mount)
    if (ClipPlayer* clip = mount->get<ClipPlayer>()) clip->stop();
  // The renderer's own copy of its material: other cameras of the same material keep their colour.
  if (MeshRenderer* lens = object().get<MeshRenderer>()) lens->ownMaterial().colour = Vec4(1.0f, 1.0f, 1.0f, 0.2f);
  camTriggered = true;
  police->StartTimer(kCountdown);
}

}  // namespace heist
