/*
 * Compares the platform's height with kFinishHeight on each physics step, refreshes the label, and
 * schedules one delayed Main::Finish through the ended flag.
 */
#include "flow/fallingplatform.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "flow/Main.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(fallingplatform) {
  return std::move(describe<fallingplatform>("fallingplatform")
                       .field("mainscript", &fallingplatform::mainscript)
                       .field("meterstext", &fallingplatform::meterstext)
                       .operation("DelayedFinish", &fallingplatform::DelayedFinish));
}

std::string metersReadout(float y) {
  double above = double(y) - double(fallingplatform::kFinishHeight);
  // NaN passes through clamp unchanged and infinity has no whole value, so both are dealt with
  // before llrint. Height 5.5 gives 2.5 and reads "2m"; 4.5 gives 1.5, also "2m".
  if (std::isnan(above)) above = 0.0;
  above = std::clamp(above, -1e15, 1e15);
  // Halves go to the even neighbour: rint under the default rounding mode.
  long long metres = std::llrint(above);
  return std::to_string(metres) + "m";
}

void fallingplatform::onPhysicsStep() {
  float y = object().position().y;
  // Strictly below: resting exactly at 3 does not end the level.
  if (y < kFinishHeight && !ended) {
    ended = true;
    invoke("DelayedFinish", 2.0f);
  }
  if (meterstext) meterstext->setText(metersReadout(y));
}

void fallingplatform::DelayedFinish() {
  if (Main* m = mainscript.get()) m->Finish();
}

}  // namespace heist
