// Placeholder bodies for the operations of other subsystems that the rounds call (hands, player controller,
// menu scaler, camera) while those are not in the tree. They are weak: the subsystem's own definitions
// replace them as soon as they are linked in.
#include "flow/platform_parts.h"

#include "hands/HandController.h"
#include "platform/scene/fields.h"
#include "player/APRController.h"
#include "view/SmoothCamera.h"
#include "view/scaler.h"

namespace heist {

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

// Registered here too, so scene files can name these kinds before their subsystems land (the registry
// accepts the same kind twice).
static const TypeRegistrar placeholderScaler{&scaler::staticType};
static const TypeRegistrar placeholderCamera{&SmoothCamera::staticType};
static const TypeRegistrar placeholderPlayer{&APRController::staticType};
static const TypeRegistrar placeholderHand{&HandController::staticType};

}  // namespace heist
