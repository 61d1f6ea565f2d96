// The robber's own work per frame and per physics step, beside the physics step it drives: the walking
// robber in the flat test scene, with heap allocations counted by replacing operator new.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <benchmark/benchmark.h>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "player/RagdollController.h"
#include "support/allocation_counter.h"
#include "support/headless_world.h"

namespace {

using namespace heist;
using Clock = std::chrono::steady_clock;

struct World : test::HeadlessWorld {
  World() : HeadlessWorld(3) {
    loadContent("test_flat.json");
    frames(30);
    // A full drag: the walking robber, the busiest case of the gait.
    input.setPointer(true);
    input.setKnob({0, 150});
    frames(30);
  }
};

// One physics step and one frame of the robber's work, timed apart from the physics step itself.
void BM_RobberBesidePhysics(benchmark::State& state) {
  World w;
  Scene& scene = *w.scenes.current();
  RagdollController& robber = *scene.findFirst<RagdollController>();
  PhysicsWorld& physics = physicsOf(scene);
  double robberNs = 0, physicsNs = 0, gaitNs = 0;
  uint64_t robberAllocs = 0, gaitAllocs = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    // Round and round in a circle some twenty units across, so the robber never leaves the ground.
    float a = float(steps) * w.time.fixedDeltaTime * 0.8f;
    w.input.setKnob({150.0f * std::sin(a), 150.0f * std::cos(a)});
    auto t0 = Clock::now();
    uint64_t a0 = bench::allocations();
    robber.onPhysicsStep();
    uint64_t a1 = bench::allocations();
    auto t1 = Clock::now();
    physics.physicsStep(w.time.fixedDeltaTime);
    physics.deliverEvents();
    auto t2 = Clock::now();
    uint64_t a2 = bench::allocations();
    robber.onFrame();
    uint64_t a3 = bench::allocations();
    auto t3 = Clock::now();
    gaitNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    robberNs += std::chrono::duration<double, std::nano>((t1 - t0) + (t3 - t2)).count();
    physicsNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    gaitAllocs += a1 - a0;
    robberAllocs += (a1 - a0) + (a3 - a2);
    ++steps;
  }
  state.counters["hips_height"] = robber.Root->position().y;
  state.counters["robber_ns"] = robberNs / double(steps);
  state.counters["gait_ns"] = gaitNs / double(steps);
  state.counters["physics_ns"] = physicsNs / double(steps);
  state.counters["robber_per_physics"] = robberNs / physicsNs;
  state.counters["robber_allocs_per_step"] = double(robberAllocs) / double(steps);
  state.counters["gait_allocs_per_step"] = double(gaitAllocs) / double(steps);
}
BENCHMARK(BM_RobberBesidePhysics)->Unit(benchmark::kMicrosecond);

// A whole frame of the loop (input, one physics step, every hook, routines), for scale.
void BM_WalkingFrame(benchmark::State& state) {
  World w;
  uint64_t allocs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    float t = float(frames) * 0.02f * 0.8f;
    w.input.setKnob({150.0f * std::sin(t), 150.0f * std::cos(t)});
    uint64_t a = bench::allocations();
    w.loop.frame(1.0f / 50.0f);
    allocs += bench::allocations() - a;
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(allocs) / double(frames);
  state.counters["hips_height"] = w.scenes.current()->findFirst<RagdollController>()->Root->position().y;
}
BENCHMARK(BM_WalkingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
