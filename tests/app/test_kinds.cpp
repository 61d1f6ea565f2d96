/*
 * Registers the test components under the names scene files use and ties their JSON fields to
 * members, so the loader can fill them. Mover and InputRecorder also act on each frame, through
 * the scene's time and input.
 */
#include "test_kinds.h"

#include "platform/input/input.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist::test {

HEIST_REGISTER(Probe) {
  return describe<Probe>("Probe")
      .field("count", &Probe::count)
      .field("speed", &Probe::speed)
      .field("limit", &Probe::limit)
      .field("armed", &Probe::armed)
      .field("label", &Probe::label)
      .field("offset", &Probe::offset)
      .field("turn", &Probe::turn)
      .field("colour", &Probe::colour)
      .field("target", &Probe::target)
      .field("partner", &Probe::partner)
      .field("steps", &Probe::steps);
}

// Required makes a scene that leaves the field out fail to load, instead of keeping the default 0.
HEIST_REGISTER(Needy) { return describe<Needy>("Needy").field("must", &Needy::must, Need::Required); }

HEIST_REGISTER(Mover) { return describe<Mover>("Mover").field("velocity", &Mover::velocity); }

void Mover::onFrame() { object().setLocalPosition(object().localPosition() + velocity * scene().time().deltaTime); }

HEIST_REGISTER(InputRecorder) { return describe<InputRecorder>("InputRecorder"); }

void InputRecorder::onFrame() {
  const Input& input = *scene().services().input;
  int32_t frame = static_cast<int32_t>(scene().time().frameCount);
  if (input.pointerPressed()) presses.push_back(frame);
  if (input.pointerReleased()) releases.push_back(frame);
  // lastKnob_ starts at zero, so a knob at rest records nothing until it first moves.
  if (input.knob() != lastKnob_) {
    lastKnob_ = input.knob();
    knobs.push_back(Vec3(static_cast<float>(frame), lastKnob_.x, lastKnob_.y));
  }
}

void InputRecorder::onTapped() { taps.push_back(static_cast<int32_t>(scene().time().frameCount)); }

}  // namespace heist::test
