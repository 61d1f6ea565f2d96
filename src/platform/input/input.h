// The player's input as the behaviours read it: the primary pointer (a finger or the left mouse button),
// the on-screen joystick's knob, and taps on objects. Fed once per frame, before any hook runs, by the
// device layer (window) or a scripted timeline (headless runs, tests). One per process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"

namespace heist {

class Input {
 public:
  // --- What behaviours read. ---
  bool pointerHeld() const { return held_; }
  bool pointerPressed() const { return pressed_; }    // went down in this frame
  bool pointerReleased() const { return released_; }  // came up in this frame
  Vec2 pointerPosition() const { return position_; }  // screen pixels, origin top left
  // The joystick knob's offset from its centre in user-interface units (x right, y up); exactly zero while
  // no drag is under way.
  Vec2 knob() const { return held_ ? knob_ : Vec2(0.0f); }
  // The knob's travel: how far from the centre a full drag goes, in user-interface units.
  static constexpr float kKnobTravel = 150.0f;
  // A key of a keyboard went down in this frame, by its name ("Space", "Return", "A", ...); a key held
  // down and repeating counts once.
  bool keyPressed(std::string_view name) const;

  // --- What the device layer or the script writes, before the frame. ---
  void setPointer(bool held, Vec2 position = Vec2(0.0f));
  void setKnob(Vec2 offset) { knob_ = offset; }
  void tap(std::string objectPath) { taps_.push_back(std::move(objectPath)); }
  void pressKey(std::string name) { keysSeen_.push_back(std::move(name)); }
  // Starts the frame: works out what went down and up since the last frame from the states set since.
  void beginFrame();
  // Taps that reached an object during this frame, by path; the loop delivers them.
  std::vector<std::string> takeTaps();

 private:
  bool held_ = false, pressed_ = false, released_ = false;
  bool wantHeld_ = false, downSeen_ = false, upSeen_ = false;
  Vec2 position_{0.0f}, knob_{0.0f};
  std::vector<std::string> taps_;
  std::vector<std::string> keysSeen_, keys_;
};

}  // namespace heist
