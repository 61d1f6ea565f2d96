#include "platform/input/input.h"

#include <cstring>

namespace heist {

namespace {

constexpr size_t kTapRoom = 160;

// Bit for bit: -0 and 0 are different writes to a recorder that must play back the very same state.
bool sameBits(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

Input::Input() {
  // A few taps' slots in both lists up front (a frame may tap a button and a prompt at once).
  constexpr size_t kTapSlots = 4;
  for (auto* list : {&taps_, &delivering_}) {
    list->reserve(kTapSlots * 2);
    for (size_t i = 0; i < kTapSlots; ++i) list->emplace_back().reserve(kTapRoom);
  }
}

void Input::setPointer(bool held, Vec2 position) {
  if (observer_ && (held != wantHeld_ || !sameBits(position, position_))) observer_->pointerSet(held, position);
  // A press and a release inside one frame still count as both, in that order.
  if (held && !wantHeld_) downSeen_ = true;
  if (!held && wantHeld_) upSeen_ = true;
  wantHeld_ = held;
  position_ = position;
}

void Input::setKnob(Vec2 offset) {
  if (observer_ && !sameBits(offset, knob_)) observer_->knobSet(offset);
  knob_ = offset;
}

void Input::tap(std::string_view objectPath) {
  // Into a kept slot: the frame's taps reuse the texts of earlier frames' taps.
  if (tapCount_ == taps_.size()) {
    // A new slot, with room for an object's path deep in a prefab: later taps fit without growing it.
    taps_.emplace_back().reserve(kTapRoom);
  }
  taps_[tapCount_].assign(objectPath);
  const std::string& path = taps_[tapCount_++];
  if (observer_) observer_->tapped(path);
}

void Input::pressKey(std::string name) {
  if (observer_) observer_->keyPressed(name);
  keysSeen_.push_back(std::move(name));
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

std::span<const std::string> Input::takeTaps() {
  // The two lists trade places and both keep their room and texts, so a frame with a tap takes no memory.
  delivering_.swap(taps_);
  const size_t count = tapCount_;
  tapCount_ = 0;
  return {delivering_.data(), count};
}

}  // namespace heist
