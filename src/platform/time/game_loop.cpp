#include "platform/time/game_loop.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/scene/behaviour.h"

namespace heist {

void GameLoop::deliverTaps(Scene& scene) {
  for (const std::string& path : services_.input->takeTaps()) {
    GameObject* target = scene.findPath(path);
    if (target == nullptr) target = scene.find(path);
    if (target == nullptr) continue;
    // Behaviours hear the tap, and so do controls of the interface (a button's click).
    if (!target->activeInHierarchy()) continue;
    const size_t count = target->components().size();
    for (size_t i = 0; i < count && i < target->components().size(); ++i) {
      Component* c = target->components()[i].get();
      if (!c->destroyed() && c->isActive()) c->onTapped();
    }
  }
}

void GameLoop::frame(float seconds) {
  GameTime& t = *services_.time;
  Scene* scene = scenes_.current();
  if (scene == nullptr) return;
  t.deltaTime = std::min(seconds, maxFrameSeconds);
  t.time += t.deltaTime;
  if (realTimeFollowsGameTime) t.realTime += t.deltaTime;
  ++t.frameCount;

  // 1. Input: the pointer held and released this frame, the joystick knob, taps.
  if (readDevices) readDevices();
  if (services_.input) {
    services_.input->beginFrame();
    deliverTaps(*scene);
  }

  // 2. The physics steps this frame's time calls for. Each: every behaviour's onPhysicsStep, the world
  //    steps, then its events (zone entries and exits, contact starts, broken joints) in that order.
  accumulator_ += t.deltaTime;
  const double step = t.fixedDeltaTime;
  while (accumulator_ + 1e-9 >= step) {
    accumulator_ -= step;
    scene->runStarts();
    t.inPhysicsStep = true;
    scene->runPhysicsStepHooks();
    for (auto& system : scene->systems()) system->physicsStep(t.fixedDeltaTime);
    for (auto& system : scene->systems()) system->deliverEvents();
    t.inPhysicsStep = false;
    ++t.stepCount;
  }

  // 3. Every behaviour's onFrame (new behaviours are started first).
  scene->runStarts();
  scene->runFrameHooks();

  // 4. Timed routines and delayed calls that are due.
  scene->scheduler().runDue();

  // 5. Removal of what was destroyed during the frame, then a scene load asked for during it.
  for (auto& system : scene->systems()) system->frameEnd();
  scene->flushDestroyed();
  if (scenes_.performPending()) accumulator_ = 0.0;

  // 6. Drawing (not when headless).
  if (draw && scenes_.current()) draw(*scenes_.current());
}

}  // namespace heist
