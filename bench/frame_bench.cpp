// One frame of the game loop over a scene of 2,000 objects, 500 of them with a behaviour that runs one hook
// (half onFrame, half onPhysicsStep), with and without timed routines. Reports the time per frame and the heap
// allocations per frame in the steady state, counted by replacing operator new in this program.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "support/allocation_counter.h"
#include "support/headless_world.h"

namespace {
uint64_t gHooks = 0;  // hooks run, to see that the frame did its work
}  // namespace

namespace heist {

// Sways its object every frame, as a prop or an arrow that follows something would.
class BenchSway : public Behaviour {
  HEIST_COMPONENT(BenchSway)
 public:
  float speed = 1.0f;  // radians per second
  void onFrame() override {
    ++gHooks;
    angle_ += speed * scene().time().deltaTime;
    Vec2 knob = scene().services().input->knob();
    object().setLocalPosition(Vec3(std::sin(angle_) + knob.x * 0.001f, 0.0f, std::cos(angle_)));
  }

 private:
  float angle_ = 0.0f;
};
HEIST_REGISTER(BenchSway) { return describe<BenchSway>("BenchSway").field("speed", &BenchSway::speed); }

// Drifts its object every physics step, and optionally blinks in a timed routine.
class BenchDrift : public Behaviour {
  HEIST_COMPONENT(BenchDrift)
 public:
  Vec3 velocity{0.0f, 0.0f, 0.1f};  // units per second
  bool blink = false;
  void onStart() override {
    if (blink) startRoutine(blinking());
  }
  void onPhysicsStep() override {
    ++gHooks;
    object().setLocalPosition(object().localPosition() + velocity * scene().time().fixedDeltaTime);
  }

 private:
  Routine blinking() {
    while (true) {
      co_await seconds(0.05);
      ++blinks_;
    }
  }
  int blinks_ = 0;
};
HEIST_REGISTER(BenchDrift) {
  return describe<BenchDrift>("BenchDrift").field("velocity", &BenchDrift::velocity).field("blink", &BenchDrift::blink);
}

namespace {

constexpr int kObjects = 2000;
constexpr int kBehaviours = 500;

// 100 houses of 20 objects each (a root and 19 children); every fourth object carries a behaviour.
nlohmann::json benchScene(int routines) {
  nlohmann::json roots = nlohmann::json::array();
  int made = 0, behaviours = 0;
  for (int h = 0; h < kObjects / 20; ++h) {
    nlohmann::json root = {{"name", "House" + std::to_string(h)}, {"position", {h * 10.0, 0, 0}}};
    nlohmann::json children = nlohmann::json::array();
    for (int c = 0; c < 20; ++c, ++made) {
      nlohmann::json o = {{"name", "Part" + std::to_string(c)}};
      if (made % (kObjects / kBehaviours) == 0) {
        if (behaviours % 2 == 0) {
          o["components"] = {{{"type", "BenchSway"}, {"speed", 1.0 + behaviours * 0.01}}};
        } else {
          bool blink = behaviours / 2 < routines;
          o["components"] = {{{"type", "BenchDrift"}, {"blink", blink}}};
        }
        ++behaviours;
      }
      if (c == 0) {
        root["components"] = o.value("components", nlohmann::json::array());
      } else {
        children.push_back(o);
      }
    }
    root["children"] = children;
    roots.push_back(root);
  }
  return {{"name", "bench"}, {"objects", roots}};
}

struct World : test::HeadlessWorld {
  explicit World(int routines) : HeadlessWorld(1) {
    auto file = std::filesystem::temp_directory_path() / ("heist-frame-bench-" + std::to_string(routines) + ".json");
    std::ofstream(file) << benchScene(routines).dump();
    scenes.setBuildList({file});
    scenes.load(0);
    std::filesystem::remove(file);
    // A finger held on the joystick, as during play.
    input.setPointer(true, Vec2(100, 100));
    input.setKnob(Vec2(0, 150));
  }
};

void runFrames(benchmark::State& state, int routines) {
  uint64_t atLoad = bench::allocations();
  World world(routines);
  atLoad = bench::allocations() - atLoad;
  const Scene& scene = *world.scenes.current();
  if (scene.objects().size() != kObjects) state.SkipWithError("the scene does not hold 2,000 objects");
  // Warm up: lists grow to the scene's needs, routines reach their waits.
  for (int i = 0; i < 600; ++i) world.loop.frame(1.0f / 60.0f);
  uint64_t before = bench::allocations();
  uint64_t framesBefore = world.time.frameCount;
  uint64_t hooksBefore = gHooks;
  for (auto _ : state) world.loop.frame(1.0f / 60.0f);
  uint64_t allocations = bench::allocations() - before;
  uint64_t hooks = gHooks - hooksBefore;
  double frames = static_cast<double>(world.time.frameCount - framesBefore);
  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
  state.counters["hooks_per_frame"] = benchmark::Counter(static_cast<double>(hooks) / frames);
  state.counters["allocs_loading"] = static_cast<double>(atLoad);
  state.counters["routines"] = routines;
}

void BM_Frame(benchmark::State& state) { runFrames(state, 0); }
void BM_FrameWithRoutines(benchmark::State& state) { runFrames(state, static_cast<int>(state.range(0))); }

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithRoutines)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace heist

BENCHMARK_MAIN();
