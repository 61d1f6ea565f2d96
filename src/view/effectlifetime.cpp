/*
 * Starts a routine that waits out the lifetime, counted from onStart, then has the scene destroy
 * the object carrying it.
 */
#include "view/effectlifetime.h"

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(effectlifetime) {
  return std::move(describe<effectlifetime>("effectlifetime").field("seconds", &effectlifetime::lifetime));
}

void effectlifetime::onStart() { startRoutine(Expire()); }

Routine effectlifetime::Expire() {
  co_await seconds(lifetime);
  scene().destroy(object());
}

}  // namespace heist
