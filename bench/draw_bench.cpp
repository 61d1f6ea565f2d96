// Drawing one frame offscreen as the game draws it (Mesa llvmpipe here): the shipped island where a round
// begins, and the test town as a second case, at a phone's 540 x 960 and 1080 x 1920. The whole frame of the
// window: shadow map, instanced batches, labels, interface, the multisample resolve, finished with glFinish
// so the time is the GPU's too. Counters: draw calls, mesh pieces, sea tiles and shadow casters per frame, and
// how often the shadow map was drawn (a still picture keeps it; a walk draws the moving casters each frame).
//
// Run with four rasteriser threads, as the figures are quoted:
//   LP_NUM_THREADS=4 build/release/bench_draw_bench
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/store/save_store.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "platform/window/window.h"
#include "support/headless_world.h"

namespace heist {
namespace {

const std::filesystem::path kSource(HEIST_SOURCE_DIR);

struct World : test::HeadlessWorld {
  std::filesystem::path dir;
  std::ostringstream log;
  std::unique_ptr<SaveStore> store;
  std::unique_ptr<Window> window;
  World(const std::filesystem::path& scene, int w, int h, int samples) : HeadlessWorld(1) {
    // A fresh saved progress of its own: the island starts its first round.
    dir = std::filesystem::temp_directory_path() / ("heist_draw_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    store = SaveStore::open(dir / "progress.db", log);
    services.store = store.get();
    WindowOptions o;
    o.offscreen = true;
    o.tools = false;
    o.width = w;
    o.height = h;
    o.samples = samples;
    window = std::make_unique<Window>(o);
    services.headless = false;
    loadFile(scene);
    frames(60);
    // A few frames drawn before any is timed: the driver compiles its shader variants on first use.
    for (int i = 0; i < 3; ++i) window->drawFrame(this->scene(), services);
    glFinish();
  }
  ~World() {
    endScene();
    services.store = nullptr;
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// How the view moves between frames: not at all; the camera a hair to and fro (the sun's box, which moves
// in steps, stays put); or the camera and the robber together at a walk, 0.1 units a frame to and fro over
// 4 units, as in play (the robber's shadow is drawn each frame, the still casters' whenever the box steps).
enum class Motion { Still, Hair, Walk };

void drawFrame(benchmark::State& state, const std::filesystem::path& scene, Motion motion = Motion::Still) {
  if (const char* threads = std::getenv("LP_NUM_THREADS")) state.SetLabel(std::string("LP_NUM_THREADS=") + threads);
  std::unique_ptr<World> world;
  try {
    world = std::make_unique<World>(scene, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                    static_cast<int>(state.range(2)));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Scene& s = world->scene();
  gl::FrameStats stats;
  GameObject* camera = nullptr;
  if (Camera* c = Camera::main(s)) camera = &c->object();
  GameObject* robber = nullptr;
  for (const auto& o : s.objects())
    if (o->compareTag("Player") && o->parent() == nullptr && !o->isTemplate()) robber = o.get();
  int shadowDraws = 0, stillDraws = 0, frame = 0;
  float shift = 1e-3f;
  for (auto _ : state) {
    if (motion == Motion::Hair && camera) {
      camera->setPosition(camera->position() + Vec3(shift, 0.0f, 0.0f));
      shift = -shift;
    } else if (motion == Motion::Walk) {
      const Vec3 step((frame++ / 40) % 2 == 0 ? 0.1f : -0.1f, 0.0f, 0.0f);
      if (camera) camera->setPosition(camera->position() + step);
      if (robber) robber->setPosition(robber->position() + step);
    }
    stats = world->window->drawFrame(s, world->services);
    glFinish();
    shadowDraws += stats.shadowDrawn;
    stillDraws += stats.shadowStillDrawn;
  }
  state.counters["shadow_draws"] = benchmark::Counter(shadowDraws, benchmark::Counter::kAvgIterations);
  state.counters["still_shadow_draws"] = benchmark::Counter(stillDraws, benchmark::Counter::kAvgIterations);
  state.counters["shadow_movers"] = stats.shadowMovers;
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["pieces"] = stats.instances;
  state.counters["sea_tiles"] = stats.seaTiles;
  state.counters["shadow_casters"] = stats.shadowCasters;
  state.counters["samples"] = world->window->samples();
}

// The same frame with the GL finished after each pass, each pass's milliseconds as a counter: where the
// time goes (the stalls make the whole slower than the frame above).
void BM_DrawIslandPasses(benchmark::State& state) {
  if (const char* threads = std::getenv("LP_NUM_THREADS")) state.SetLabel(std::string("LP_NUM_THREADS=") + threads);
  std::unique_ptr<World> world;
  try {
    world = std::make_unique<World>(kSource / "content/scenes/island.json", static_cast<int>(state.range(0)),
                                    static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  gl::PassTimes t;
  for (auto _ : state) world->window->drawFrame(world->scene(), world->services, &t);
  const double n = double(state.iterations());
  const std::pair<const char*, double> passes[] = {
      {"clear", t.clear},     {"gather", t.gather}, {"shadow", t.shadow},
      {"opaque", t.opaque},   {"sky", t.sky},       {"transparent", t.transparent},
      {"effects", t.effects}, {"labels", t.labels}, {"interface", t.interface},
      {"resolve", t.resolve}};
  for (const auto& [name, ms] : passes) state.counters[std::string("ms_") + name] = ms / n;
}

void BM_DrawIsland(benchmark::State& state) { drawFrame(state, kSource / "content/scenes/island.json"); }
void BM_DrawIslandMoving(benchmark::State& state) {
  drawFrame(state, kSource / "content/scenes/island.json", Motion::Hair);
}
void BM_DrawIslandWalking(benchmark::State& state) {
  drawFrame(state, kSource / "content/scenes/island.json", Motion::Walk);
}
void BM_DrawTown(benchmark::State& state) { drawFrame(state, kSource / "tests/platform/window/scenes/town.json"); }

// Width, height and samples per pixel: the game's 4, and none for the cost of smooth edges.
BENCHMARK(BM_DrawIsland)
    ->Args({540, 960, 4})
    ->Args({1080, 1920, 4})
    ->Args({540, 960, 0})
    ->Args({540, 960, 2})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_DrawIslandMoving)
    ->Args({540, 960, 4})
    ->Args({1080, 1920, 4})
    ->Args({540, 960, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_DrawIslandWalking)
    ->Args({540, 960, 4})
    ->Args({1080, 1920, 4})
    ->Args({540, 960, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_DrawIslandPasses)->Args({540, 960, 4})->Args({540, 960, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawTown)
    ->Args({540, 960, 4})
    ->Args({1080, 1920, 4})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace heist

BENCHMARK_MAIN();
