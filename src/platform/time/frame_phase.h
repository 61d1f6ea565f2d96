// The phases of one frame, in the order the loop runs them: the one list of what runs when. GameLoop::frame
// (game_loop.cpp) walks it; a per-scene system names the phases it works in when it registers
// (SceneSystemFactory::phases) and the loop runs it there. Behaviours rely on this order.
#pragma once

#include <array>

namespace heist {

enum class FramePhase {
  // 1. The devices are read (the window's events, or the script of a headless run), then the input
  //    system works out the pointer held and released this frame and the joystick knob, and delivers the
  //    frame's taps (onTapped, a button's click).
  Input,
  // 2. As many fixed physics steps as the frame's time calls for (capped, so a stall cannot spiral). Each
  //    step: behaviours created since the last pass get onStart, then every behaviour's onPhysicsStep...
  PhysicsHooks,
  //    ...then the physics world steps...
  PhysicsStep,
  //    ...then its events are delivered in a fixed order: zone entries and exits, contact starts, broken
  //    joints.
  PhysicsEvents,
  // 3. New behaviours get onStart, then every behaviour's onFrame.
  FrameHooks,
  // 4. Timed routines and delayed calls that are due resume.
  Routines,
  // 5. The interface settles: animation controllers and clip players show the frame's final state.
  Interface,
  // 6. The advertising SDK's events reach the game, on the main thread, after everything above.
  SdkEvents,
  // 7. Objects destroyed during the frame are removed; a scene load asked for during it happens.
  Removal,
  // 8. Drawing (not when headless).
  Draw,
};

// Every phase, in frame order.
inline constexpr std::array<FramePhase, 10> kFramePhases{
    FramePhase::Input,      FramePhase::PhysicsHooks, FramePhase::PhysicsStep, FramePhase::PhysicsEvents,
    FramePhase::FrameHooks, FramePhase::Routines,     FramePhase::Interface,   FramePhase::SdkEvents,
    FramePhase::Removal,    FramePhase::Draw};

const char* framePhaseName(FramePhase phase);

}  // namespace heist
