#include "platform/input/pointer.h"

#include <cmath>

namespace heist {

bool PointerDevice::accept(Source source, long finger, bool emulated) const {
  if (emulated) return false;
  // While one pointer is down, the other device and other fingers are ignored: one primary pointer.
  if (down_ && (source != source_ || finger != finger_)) return false;
  return true;
}

void PointerDevice::updateKnob() {
  // Screen y grows downward; the knob's y grows upward.
  Vec2 d = (at_ - downAt_) / (pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f);
  d.y = -d.y;
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len > Input::kKnobTravel) d *= Input::kKnobTravel / len;
  knob_ = onButton_ ? Vec2(0.0f) : d;
}

void PointerDevice::press(Vec2 pixels, Source source, long finger, bool emulated) {
  if (!accept(source, finger, emulated) || down_) return;
  down_ = true;
  source_ = source;
  finger_ = finger;
  downAt_ = at_ = pixels;
  PointerHit hit = pick ? pick(pixels) : PointerHit{};
  onButton_ = hit.onButton;
  pressedOn_ = hit.onButton ? std::string() : hit.objectPath;
  pressedButton_ = hit.onButton ? hit.objectPath : std::string();
  knob_ = Vec2(0.0f);
  edges_.push_back({true, pixels});
}

void PointerDevice::move(Vec2 pixels, Source source, long finger, bool emulated) {
  if (!accept(source, finger, emulated)) return;
  at_ = pixels;
  if (down_) updateKnob();
}

void PointerDevice::release(Vec2 pixels, Source source, long finger, bool emulated) {
  if (!accept(source, finger, emulated) || !down_) return;
  at_ = pixels;
  updateKnob();
  PointerHit hit = pick ? pick(pixels) : PointerHit{};
  if (onButton_) {
    if (hit.onButton && hit.objectPath == pressedButton_ && clickButton) clickButton(pixels);
  } else if (!pressedOn_.empty() && !hit.onButton && hit.objectPath == pressedOn_) {
    taps_.push_back(pressedOn_);
  }
  down_ = false;
  onButton_ = false;
  pressedOn_.clear();
  pressedButton_.clear();
  edges_.push_back({false, pixels});
}

void PointerDevice::cancel() {
  if (!down_) return;
  down_ = false;
  onButton_ = false;
  pressedOn_.clear();
  pressedButton_.clear();
  edges_.push_back({false, at_});
}

void PointerDevice::feed(Input& input) {
  for (std::string& t : taps_) input.tap(std::move(t));
  taps_.clear();
  // An idle device leaves Input to whoever else writes it (the scripted input of a window run).
  if (edges_.empty() && !down_) return;
  // Replaying the edges keeps a press and release within one frame visible to the frame's hooks.
  for (const Edge& e : edges_) {
    if (!e.held) input.setKnob(knob_);
    input.setPointer(e.held, e.at);
  }
  edges_.clear();
  input.setPointer(down_, at_);
  input.setKnob(down_ ? knob_ : Vec2(0.0f));
}

}  // namespace heist
