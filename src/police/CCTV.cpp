#include "police/CCTV.h"

#include "platform/scene/fields.h"
#include "police/policeMenu.h"

namespace heist {

HEIST_REGISTER(CCTV) { return std::move(describe<CCTV>("CCTV")); }

// The renderer's own copy of its material, made with the camera: other cameras of the same material keep
// their colour when this one turns pale, and turning pale in the middle of a round takes no memory.
void CCTV::onCreate() {
  if (MeshRenderer* lens = object().get<MeshRenderer>()) lens->ownMaterial();
}

void CCTV::onZoneEntered(Collider& other) {
  if (other.object().layer() != 12) return;
  if (camTriggered) return;
  policeMenu* police = policeMenu::main.get();
  if (police == nullptr || police->on) return;
  GameObject* mount = object().parent() ? object().parent()->parent() : nullptr;
  if (mount)
    if (ClipPlayer* clip = mount->get<ClipPlayer>()) clip->stop();
  if (MeshRenderer* lens = object().get<MeshRenderer>()) lens->ownMaterial().colour = Vec4(1.0f, 1.0f, 1.0f, 0.2f);
  camTriggered = true;
  police->StartTimer(kCountdown);
}

}  // namespace heist
