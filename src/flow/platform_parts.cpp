// Registration of the stand-ins of platform_parts.h, and placeholder bodies for the operations of other
// subsystems that the rounds call (hands, player controller, menu scaler, camera, ads service). The
// placeholders are weak: the subsystem's own definitions replace them as soon as they are linked in.
#include "flow/platform_parts.h"

#include "hands/HandController.h"
#include "platform/scene/fields.h"
#include "player/APRController.h"
#include "services/AM_Analytics.h"
#include "view/SmoothCamera.h"
#include "view/scaler.h"

namespace heist {

HEIST_REGISTER(UIText) { return std::move(describe<UIText>("UIText")); }
HEIST_REGISTER(TextMesh) { return std::move(describe<TextMesh>("TextMesh")); }
HEIST_REGISTER(Animator) { return std::move(describe<Animator>("Animator")); }
HEIST_REGISTER(ClipPlayer) { return std::move(describe<ClipPlayer>("ClipPlayer")); }
HEIST_REGISTER(MeshRenderer) {
  return std::move(describe<MeshRenderer>("MeshRenderer").field("materials", &MeshRenderer::materials_));
}
HEIST_REGISTER(RigidBody) {
  return std::move(describe<RigidBody>("RigidBody").field("isKinematic", &RigidBody::isKinematic));
}
HEIST_REGISTER(Collider) { return std::move(describe<Collider>("Collider").field("isTrigger", &Collider::isTrigger)); }

#define HEIST_WEAK __attribute__((weak))

// --- Placeholders of other subsystems' behaviours. ---
HEIST_WEAK const TypeInfo& scaler::staticType() {
  static const TypeInfo type = std::move(describe<scaler>("scaler").field("go", &scaler::go));
  return type;
}
HEIST_WEAK void scaler::On() { go = true; }
HEIST_WEAK void scaler::Off() { go = false; }
HEIST_WEAK void scaler::SetNewPoint(Vec3) {}

HEIST_WEAK const TypeInfo& SmoothCamera::staticType() {
  static const TypeInfo type = std::move(describe<SmoothCamera>("SmoothCamera"));
  return type;
}

HEIST_WEAK const TypeInfo& APRController::staticType() {
  static const TypeInfo type = std::move(describe<APRController>("APRController").field("useControls", &APRController::useControls));
  return type;
}
HEIST_WEAK void APRController::DontHoldFuckingson() {}
HEIST_WEAK bool APRController::disablevibrate = false;

HEIST_WEAK const TypeInfo& HandController::staticType() {
  static const TypeInfo type = std::move(describe<HandController>("HandController"));
  return type;
}
HEIST_WEAK void HandController::BreakJoint() { hasJoint = false; }

HEIST_WEAK const TypeInfo& AM_Analytics::staticType() {
  static const TypeInfo type = std::move(describe<AM_Analytics>("AM_Analytics"));
  return type;
}
HEIST_WEAK Ref<AM_Analytics> AM_Analytics::Instance;
HEIST_WEAK void AM_Analytics::LoadInterstitial() {}
HEIST_WEAK void AM_Analytics::LoadBanner() {}
HEIST_WEAK void AM_Analytics::ShowBanned() {}
HEIST_WEAK void AM_Analytics::HideBanned() {}
HEIST_WEAK void AM_Analytics::GameStartLEvelReport(int32_t, int32_t) {}
HEIST_WEAK void AM_Analytics::GameCompleteLevelReport(const std::string&, int32_t, int32_t) {}
HEIST_WEAK void AM_Analytics::VideoLoaded() {}
HEIST_WEAK void AM_Analytics::AdStarted() {}

// Registered here too, so scene files can name these kinds before their subsystems land (the registry
// accepts the same kind twice).
static const TypeRegistrar placeholderScaler{&scaler::staticType};
static const TypeRegistrar placeholderCamera{&SmoothCamera::staticType};
static const TypeRegistrar placeholderPlayer{&APRController::staticType};
static const TypeRegistrar placeholderHand{&HandController::staticType};
static const TypeRegistrar placeholderAds{&AM_Analytics::staticType};

}  // namespace heist
