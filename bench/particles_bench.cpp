// Particle effects at the end of a frame: 40 fountains of 50 particles each alive (2,000 in all), and a
// frame that spawns 20 one-shot bursts from a template and removes the finished ones. Reports the time per
// frame and the heap allocations per frame (bench/support/allocation_counter).
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/time/game_time.h"
#include "support/allocation_counter.h"
#include "support/headless_world.h"

namespace heist {
namespace {

// Times particle effects in a headless scene built from JSON, stepped by hand instead of by the
// game loop. Both benchmarks build a World, read the allocation counter, and call World::frame
// once per iteration. The first keeps 40 endless fountains running; the second starts with only a
// template and spawns bursts from it inside the timed loop.
constexpr float kFrame = 1.0f / 60.0f;

nlohmann::json fountains(int count) {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < count; ++i)
    objects.push_back({{"name", "Fountain" + std::to_string(i)},
                       {"position", {i * 3.0, 0, 0}},
                       {"components",
                        {{{"type", "ParticleEmitter"},
                          {"rate", 50},
                          {"lifetime", 1.0},
                          {"speed", 3},
                          {"gravity", 9},
                          {"spread", 30}}}}});
  nlohmann::json puff = {
      {"name", "Puff"},
      {"id", "puff"},
      {"components", {{{"type", "ParticleEmitter"}, {"burst", 12}, {"lifetime", 0.5}, {"speed", 4}}}}};
  // The puff sits under templates, not objects, so with a count of 0 the scene starts with no
  // fountain and emits only what the benchmark spawns.
  return {{"name", "bench"}, {"objects", objects}, {"templates", {puff}}};
}

struct World : test::HeadlessWorld {
  Scene* scene = nullptr;
  explicit World(int count) { scene = &loadDocument(fountains(count), "bench.json"); }
  void frame() {
    // The clock is set before the phase runs, since no game loop advances it here. The flush comes
    // last, so objects destroyed during the phase leave the scene within the same timed frame.
    time.deltaTime = kFrame;
    time.time += kFrame;
    scene->runPhase(FramePhase::Interface, kFrame);
    scene->flushDestroyed();
  }
};

void SteadyFountains(benchmark::State& state) {
  World w(40);
  for (int i = 0; i < 120; ++i) w.frame();  // two lifetimes: the steady state
  uint64_t before = bench::allocations();
  for (auto _ : state) w.frame();
  state.counters["particles"] = double(ParticleSystem::of(*w.scene)->aliveParticles());
  state.counters["allocs/frame"] = double(bench::allocations() - before) / double(state.iterations());
}
BENCHMARK(SteadyFountains)->Unit(benchmark::kMicrosecond);

void BurstsSpawnedAndRemoved(benchmark::State& state) {
  World w(0);
  const GameObject* puff = nullptr;
  // Templates are listed among the scene's objects, so the flag is tested as well as the name. The
  // pointer is dereferenced in the timed loop and must have been found.
  for (const auto& o : w.scene->objects())
    if (o->isTemplate() && o->name() == "Puff") puff = o.get();
  uint64_t before = bench::allocations();
  for (auto _ : state) {
    // At 12 particles a burst, 20 bursts ask for 240 new particles each frame.
    for (int i = 0; i < 20; ++i) w.scene->instantiate(*puff, Vec3(float(i), 0, 0), kIdentity).setActive(true);
    w.frame();
  }
  state.counters["particles"] = double(ParticleSystem::of(*w.scene)->aliveParticles());
  state.counters["allocs/frame"] = double(bench::allocations() - before) / double(state.iterations());
}
BENCHMARK(BurstsSpawnedAndRemoved)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace heist

BENCHMARK_MAIN();
