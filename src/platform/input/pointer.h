// The primary pointer as the devices report it: one finger on a touch screen, or the left mouse button,
// turned into what Input holds (held, position, the joystick knob) and into taps on objects and buttons.
// Owned by the window (or a test); it writes into the process's Input once per frame.
#pragma once

#include <functional>
#include <string>

#include "platform/input/input.h"
#include "platform/scene/math.h"

namespace heist {

// What lies under a screen point: the path of the object whose collider a ray from the camera hits
// first (empty for none), and whether an interface button is there (buttons sit above the world); over a
// button, the path is the button's, so a press and its release can tell whether they met the same one.
struct PointerHit {
  std::string objectPath;
  bool onButton = false;
};

class PointerDevice {
 public:
  enum class Source { Mouse, Touch };

  // Looks up what a screen point (pixels, origin top left) lies over. Empty: nothing is ever hit.
  std::function<PointerHit(Vec2 pixels)> pick;
  // Called when a press that began on a button is released over that same button: a finger that slides
  // from one button onto another clicks neither.
  std::function<void(Vec2 pixels)> clickButton;
  // Pixels per user-interface unit (the interface's scale for the screen); the knob is in UI units.
  float pixelsPerUnit = 1.0f;

  // --- Device events, in the order they arrived. ---
  // `emulated`: SDL made this mouse event from a touch (SDL_TOUCH_MOUSEID); it is dropped, or a finger
  // would count twice.
  void press(Vec2 pixels, Source source, long finger = 0, bool emulated = false);
  void move(Vec2 pixels, Source source, long finger = 0, bool emulated = false);
  void release(Vec2 pixels, Source source, long finger = 0, bool emulated = false);
  // The window lost focus or the touch was cancelled: the press ends with no tap.
  void cancel();

  // Hands the state to Input, before the frame: pointer held and its position, the knob offset, taps.
  void feed(Input& input);

  // --- What the joystick's drawing shows. ---
  bool dragging() const { return down_ && !onButton_; }
  Vec2 joystickCentre() const { return downAt_; }  // pixels: where the finger went down
  Vec2 knob() const { return knob_; }              // UI units, x right, y up, at most kKnobTravel long
  Vec2 position() const { return at_; }

 private:
  bool accept(Source source, long finger, bool emulated) const;
  void updateKnob();

  bool down_ = false;
  Source source_ = Source::Mouse;
  long finger_ = 0;
  Vec2 downAt_{0.0f}, at_{0.0f}, knob_{0.0f};
  std::string pressedOn_;      // the object path the press began on
  bool onButton_ = false;      // the press began on an interface button
  std::string pressedButton_;  // that button's path
  // Since the last feed: presses and releases, so one inside a frame still shows.
  struct Edge {
    bool held;
    Vec2 at;
  };
  std::vector<Edge> edges_;
  std::vector<std::string> taps_;
};

}  // namespace heist
