// The frame: input, fixed physics steps, frame hooks, routines, the interface, SDK events, removals and
// reloads, drawing, in the phases frame_phase.h lists (the one place that order is written; behaviours
// rely on it). Owned by the program.
#pragma once

#include <functional>

#include "platform/scene/scene_manager.h"
#include "platform/time/frame_phase.h"
#include "platform/time/game_time.h"

namespace heist {

class GameLoop {
 public:
  GameLoop(Services& services, SceneManager& scenes) : services_(services), scenes_(scenes) {}

  // Runs one frame covering `seconds` of game time (1/60 s headless; the display's pace in a window).
  void frame(float seconds);
  // One fixed physics step of the current scene as a frame runs it (PhysicsHooks, PhysicsStep,
  // PhysicsEvents); frame() calls it, and tests and benchmarks that step physics alone.
  void physicsStep(Scene& scene);

  // Filled by the device layer: before the frame (feeds Input), and the drawing at its end.
  std::function<void()> readDevices;
  std::function<void(Scene&)> draw;
  // A frame never covers more than this, so a stall cannot make physics spiral.
  float maxFrameSeconds = 0.1f;
  // Headless runs move real time with game time (see GameTime::realTime).
  bool realTimeFollowsGameTime = true;

 private:
  Services& services_;
  SceneManager& scenes_;
  double accumulator_ = 0.0;
};

}  // namespace heist
