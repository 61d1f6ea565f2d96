// The primary pointer: sequences of device events and what Input and the taps make of them.
#include "platform/input/pointer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace heist::test {
namespace {

using Src = PointerDevice::Source;

struct Ev {
  enum Kind { Press, Move, Release, Cancel, Frame } kind;
  Vec2 at{0.0f};
  Src src = Src::Touch;
  long finger = 0;
  bool emulated = false;
};

// A world of two objects side by side and two buttons along the bottom of a 1000 x 1000 screen:
// "house/prompt" for x < 500, "gate" for x >= 500, the buttons for y > 900 ("UI/Continue" on the left,
// "UI/Drive" on the right, as the finish panel has them).
PointerHit pickWorld(Vec2 p) {
  if (p.y > 900) return {p.x < 500 ? "UI/Continue" : "UI/Drive", true};
  return {p.x < 500 ? "house/prompt" : "gate", false};
}

struct Case {
  const char* name;
  std::vector<Ev> events;
  // After the last frame:
  bool held, pressedSeen, releasedSeen;
  Vec2 knob;
  std::vector<std::string> taps;
  int clicks;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PointerSequences : public ::testing::TestWithParam<Case> {};

TEST_P(PointerSequences, GiveTheHooksAndKnob) {
  const Case& c = GetParam();
  PointerDevice dev;
  dev.pick = pickWorld;
  dev.pixelsPerUnit = 0.5f;  // a 540-wide window: two UI units to a pixel
  int clicks = 0;
  dev.clickButton = [&](Vec2) { ++clicks; };
  Input input;
  bool pressedSeen = false, releasedSeen = false;
  std::vector<std::string> taps;
  auto frame = [&] {
    dev.feed(input);
    input.beginFrame();
    pressedSeen |= input.pointerPressed();
    releasedSeen |= input.pointerReleased();
    for (auto& t : input.takeTaps()) taps.push_back(t);
  };
  for (const Ev& e : c.events) {
    switch (e.kind) {
      case Ev::Press:
        dev.press(e.at, e.src, e.finger, e.emulated);
        break;
      case Ev::Move:
        dev.move(e.at, e.src, e.finger, e.emulated);
        break;
      case Ev::Release:
        dev.release(e.at, e.src, e.finger, e.emulated);
        break;
      case Ev::Cancel:
        dev.cancel();
        break;
      case Ev::Frame:
        frame();
        break;
    }
  }
  EXPECT_EQ(input.pointerHeld(), c.held);
  EXPECT_EQ(pressedSeen, c.pressedSeen);
  EXPECT_EQ(releasedSeen, c.releasedSeen);
  EXPECT_NEAR(input.knob().x, c.knob.x, 1e-3f);
  EXPECT_NEAR(input.knob().y, c.knob.y, 1e-3f);
  EXPECT_EQ(taps, c.taps);
  EXPECT_EQ(clicks, c.clicks);
}

const Ev F{Ev::Frame};

INSTANTIATE_TEST_SUITE_P(
    Table, PointerSequences,
    ::testing::Values(
        Case{"press_only", {{Ev::Press, {100, 100}}, F}, true, true, false, {0, 0}, {}, 0},
        // 30 px right and 20 px up at 0.5 px per unit: 60 right, 40 up.
        Case{"drag_small", {{Ev::Press, {100, 100}}, F, {Ev::Move, {130, 80}}, F}, true, true, false, {60, 40}, {}, 0},
        // 300 px straight down: 600 units, clamped to the travel of 150.
        Case{"drag_clamped",
             {{Ev::Press, {100, 100}}, F, {Ev::Move, {100, 400}}, F},
             true,
             true,
             false,
             {0, -150},
             {},
             0},
        Case{"drag_clamped_diagonal",
             {{Ev::Press, {100, 100}}, F, {Ev::Move, {400, 500}}, F},
             true,
             true,
             false,
             {90, -120},
             {},
             0},
        // Released after a drag: knob back to exactly zero, and no tap (it ended on the other object).
        Case{"press_drag_release",
             {{Ev::Press, {100, 100}}, F, {Ev::Move, {700, 100}}, F, {Ev::Release, {700, 100}}, F},
             false,
             true,
             true,
             {0, 0},
             {},
             0},
        Case{"tap_on_object",
             {{Ev::Press, {100, 100}}, F, {Ev::Release, {120, 110}}, F},
             false,
             true,
             true,
             {0, 0},
             {"house/prompt"},
             0},
        Case{"tap_within_one_frame",
             {{Ev::Press, {600, 100}}, {Ev::Release, {600, 100}}, F},
             false,
             true,
             true,
             {0, 0},
             {"gate"},
             0},
        Case{"press_on_one_release_on_other",
             {{Ev::Press, {100, 100}}, F, {Ev::Release, {600, 100}}, F},
             false,
             true,
             true,
             {0, 0},
             {},
             0},
        // Leaving the object and coming back before the release still taps it.
        Case{"leave_and_return",
             {{Ev::Press, {100, 100}},
              F,
              {Ev::Move, {700, 100}},
              F,
              {Ev::Move, {100, 100}},
              {Ev::Release, {100, 100}},
              F},
             false,
             true,
             true,
             {0, 0},
             {"house/prompt"},
             0},
        // SDL's mouse copies of touches are dropped: one press, one release, one tap.
        Case{"touch_with_emulated_mouse",
             {{Ev::Press, {100, 100}, Src::Touch},
              {Ev::Press, {100, 100}, Src::Mouse, 0, true},
              F,
              {Ev::Release, {100, 100}, Src::Touch},
              {Ev::Release, {100, 100}, Src::Mouse, 0, true},
              F},
             false,
             true,
             true,
             {0, 0},
             {"house/prompt"},
             0},
        Case{"emulated_mouse_alone_ignored",
             {{Ev::Press, {100, 100}, Src::Mouse, 0, true}, F},
             false,
             false,
             false,
             {0, 0},
             {},
             0},
        Case{"mouse_is_the_same_pointer",
             {{Ev::Press, {100, 100}, Src::Mouse}, F, {Ev::Move, {100, 130}, Src::Mouse}, F},
             true,
             true,
             false,
             {0, -60},
             {},
             0},
        // A second finger neither moves the knob nor ends the press.
        Case{"second_finger_ignored",
             {{Ev::Press, {100, 100}, Src::Touch, 1},
              F,
              {Ev::Press, {600, 600}, Src::Touch, 2},
              {Ev::Move, {600, 700}, Src::Touch, 2},
              {Ev::Release, {600, 700}, Src::Touch, 2},
              F},
             true,
             true,
             false,
             {0, 0},
             {},
             0},
        // A press on a button clicks it, never steers, and never taps the world behind it.
        Case{"button_click",
             {{Ev::Press, {100, 950}}, F, {Ev::Move, {300, 950}}, F, {Ev::Release, {300, 950}}, F},
             false,
             true,
             true,
             {0, 0},
             {},
             1},
        Case{"button_press_released_off_it",
             {{Ev::Press, {100, 950}}, F, {Ev::Release, {100, 100}}, F},
             false,
             true,
             true,
             {0, 0},
             {},
             0},
        // A finger that slides from one button onto another clicks neither.
        Case{"button_press_released_on_another_button",
             {{Ev::Press, {100, 950}}, F, {Ev::Move, {600, 950}}, F, {Ev::Release, {600, 950}}, F},
             false,
             true,
             true,
             {0, 0},
             {},
             0},
        Case{"world_press_released_on_button",
             {{Ev::Press, {100, 100}}, F, {Ev::Release, {100, 950}}, F},
             false,
             true,
             true,
             {0, 0},
             {},
             0},
        Case{"cancel_gives_no_tap",
             {{Ev::Press, {100, 100}}, F, {Ev::Cancel}, {Ev::Release, {100, 100}}, F},
             false,
             true,
             true,
             {0, 0},
             {},
             0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pointer, KnobFollowsTheDragWhileHeld) {
  PointerDevice dev;
  Input input;
  dev.press({50, 50}, Src::Touch);
  for (int i = 1; i <= 5; ++i) {
    dev.move({50.0f + 10.0f * i, 50}, Src::Touch);
    dev.feed(input);
    input.beginFrame();
    EXPECT_FLOAT_EQ(input.knob().x, 10.0f * i);
    EXPECT_EQ(dev.joystickCentre(), Vec2(50, 50));
    EXPECT_TRUE(dev.dragging());
  }
}

TEST(Pointer, AnIdleDeviceLeavesInputToTheScript) {
  PointerDevice dev;
  Input input;
  input.setPointer(true, {10, 10});  // the scripted finger
  input.setKnob({0, 150});
  dev.feed(input);
  input.beginFrame();
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_EQ(input.knob(), Vec2(0, 150));
  // Once the device has a press of its own, it speaks for the pointer.
  dev.press({50, 50}, Src::Mouse);
  dev.release({50, 50}, Src::Mouse);
  dev.feed(input);
  input.beginFrame();
  EXPECT_FALSE(input.pointerHeld());
}

TEST(Pointer, NoPickerMeansNoTaps) {
  PointerDevice dev;
  Input input;
  dev.press({1, 1}, Src::Mouse);
  dev.release({1, 1}, Src::Mouse);
  dev.feed(input);
  input.beginFrame();
  EXPECT_TRUE(input.takeTaps().empty());
  EXPECT_TRUE(input.pointerReleased());
}

}  // namespace
}  // namespace heist::test
