#include "platform/input/input.h"

namespace heist {

void Input::setPointer(bool held, Vec2 position) {
  // A press and a release inside one frame still count as both, in that order.
  if (held && !wantHeld_) downSeen_ = true;
  if (!held && wantHeld_) upSeen_ = true;
  wantHeld_ = held;
  position_ = position;
}

void Input::beginFrame() {
  bool was = held_;
  held_ = wantHeld_;
  pressed_ = (!was && held_) || (downSeen_ && !held_ && !was);
  released_ = (was && !held_) || (upSeen_ && held_ && was) || (downSeen_ && upSeen_ && !held_);
  if (!held_) knob_ = Vec2(0.0f);
  downSeen_ = upSeen_ = false;
  keys_.clear();
  keys_.swap(keysSeen_);
}

bool Input::keyPressed(std::string_view name) const {
  for (const std::string& k : keys_)
    if (k == name) return true;
  return false;
}

std::vector<std::string> Input::takeTaps() {
  std::vector<std::string> out;
  out.swap(taps_);
  return out;
}

}  // namespace heist
