#include "platform/time/game_loop.h"

#include <algorithm>

#include "platform/scene/scene.h"

namespace heist {

const char* framePhaseName(FramePhase phase) {
  switch (phase) {
    case FramePhase::Input:
      return "input";
    case FramePhase::PhysicsHooks:
      return "physics hooks";
    case FramePhase::PhysicsStep:
      return "physics step";
    case FramePhase::PhysicsEvents:
      return "physics events";
    case FramePhase::FrameHooks:
      return "frame hooks";
    case FramePhase::Routines:
      return "routines";
    case FramePhase::Interface:
      return "interface";
    case FramePhase::SdkEvents:
      return "sdk events";
    case FramePhase::Removal:
      return "removal";
    case FramePhase::Draw:
      return "draw";
  }
  return "?";
}

void GameLoop::physicsStep(Scene& scene) {
  GameTime& t = *services_.time;
  scene.runStarts();
  t.inPhysicsStep = true;
  scene.runPhysicsStepHooks();
  scene.runPhase(FramePhase::PhysicsHooks, t.fixedDeltaTime);
  scene.runPhase(FramePhase::PhysicsStep, t.fixedDeltaTime);
  // The step is done once the world has stepped: its events name the step they came after.
  ++t.stepCount;
  scene.runPhase(FramePhase::PhysicsEvents, t.fixedDeltaTime);
  t.inPhysicsStep = false;
}

// The phases in the order frame_phase.h lists them; each runs the behaviours' hooks that belong to it and
// the systems registered for it.
void GameLoop::frame(float seconds) {
  GameTime& t = *services_.time;
  Scene* scene = scenes_.current();
  if (scene == nullptr) return;
  t.deltaTime = std::min(seconds, maxFrameSeconds);
  t.time += t.deltaTime;
  if (realTimeFollowsGameTime) t.realTime += t.deltaTime;
  ++t.frameCount;

  // Input.
  if (readDevices) readDevices();
  scene->runPhase(FramePhase::Input, t.deltaTime);

  // PhysicsHooks, PhysicsStep, PhysicsEvents: once per fixed step this frame's time calls for.
  accumulator_ += t.deltaTime;
  const double step = t.fixedDeltaTime;
  while (accumulator_ + 1e-9 >= step) {
    accumulator_ -= step;
    physicsStep(*scene);
  }

  // FrameHooks.
  scene->runStarts();
  scene->runFrameHooks();
  scene->runPhase(FramePhase::FrameHooks, t.deltaTime);

  // Routines.
  scene->scheduler().runDue();
  scene->runPhase(FramePhase::Routines, t.deltaTime);

  // Interface, SdkEvents.
  scene->runPhase(FramePhase::Interface, t.deltaTime);
  scene->runPhase(FramePhase::SdkEvents, t.deltaTime);

  // Removal: systems take their last look at what is going, then it goes; then a scene load.
  scene->runPhase(FramePhase::Removal, t.deltaTime);
  scene->flushDestroyed();
  if (scenes_.performPending()) accumulator_ = 0.0;

  // Draw.
  if (Scene* shown = scenes_.current()) {
    shown->runPhase(FramePhase::Draw, t.deltaTime);
    if (draw) draw(*shown);
  }
}

}  // namespace heist
