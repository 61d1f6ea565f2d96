// The player's input as the behaviours read it: the primary pointer (a finger or the left mouse button),
// the on-screen joystick's knob, and taps on objects. Fed once per frame, before any hook runs, by the
// device layer (window) or a scripted timeline (headless runs, tests). One per process.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"

namespace heist {

// Told of every write that changes what Input holds, in the order made (a recorder of the session). A write
// that changes nothing is not reported, so playing the reported writes back leaves Input in the same state.
class InputObserver {
 public:
  virtual ~InputObserver() = default;
  virtual void pointerSet(bool held, Vec2 position) = 0;
  virtual void knobSet(Vec2 offset) = 0;
  virtual void tapped(const std::string& objectPath) = 0;
  // A key pressed (an observer that keeps no keys may leave this as it is).
  virtual void keyPressed(const std::string& name) { (void)name; }
};

class Input {
 public:
  Input();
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
  void setKnob(Vec2 offset);
  void tap(std::string_view objectPath);
  void pressKey(std::string name);
  // Starts the frame: works out what went down and up since the last frame from the states set since.
  void beginFrame();
  // Taps that reached an object during this frame, by path; the loop delivers them. The list stays as it
  // is until the next call (taps made meanwhile wait for that one).
  std::span<const std::string> takeTaps();

  // The one observer of the writes above (none: nullptr). Not owned.
  void setObserver(InputObserver* observer) { observer_ = observer; }

 private:
  bool held_ = false, pressed_ = false, released_ = false;
  bool wantHeld_ = false, downSeen_ = false, upSeen_ = false;
  Vec2 position_{0.0f}, knob_{0.0f};
  std::vector<std::string> taps_;        // the first tapCount_ are this frame's taps
  std::vector<std::string> delivering_;  // the taps handed out by the last takeTaps (its first ones)
  size_t tapCount_ = 0;
  std::vector<std::string> keysSeen_, keys_;
  InputObserver* observer_ = nullptr;
};

}  // namespace heist
