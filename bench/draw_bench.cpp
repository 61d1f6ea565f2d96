// Drawing one frame of the test town at 1280 x 720 offscreen (Mesa llvmpipe here): the whole renderer
// (shadow map, instanced batches, labels, interface), finished with glFinish so the time is the GPU's
// too. Counters: draw calls and mesh pieces per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/input/input.h"
#include "platform/render/gl/gl.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "platform/window/window.h"
#include "support/headless_world.h"

namespace heist {
namespace {

struct World : test::HeadlessWorld {
  std::unique_ptr<Window> window;
  World(int w, int h) : HeadlessWorld(1) {
    WindowOptions o;
    o.offscreen = true;
    o.width = w;
    o.height = h;
    window = std::make_unique<Window>(o);
    loadFile(std::filesystem::path(HEIST_SOURCE_DIR) / "tests/platform/window/scenes/town.json");
    frames(30);
  }
};

void drawFrame(benchmark::State& state, bool shadows) {
  std::unique_ptr<World> world;
  try {
    world = std::make_unique<World>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Scene& scene = *world->scenes.current();
  OffscreenTarget target;
  target.bind(world->window->pixelWidth(), world->window->pixelHeight());
  gl::RenderOptions options;
  options.shadows = shadows;
  gl::FrameStats stats;
  for (auto _ : state) {
    stats = world->window->renderer().draw(scene, target.width(), target.height(), options);
    glFinish();
  }
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["pieces"] = stats.instances;
  state.counters["shadow_casters"] = stats.shadowCasters;
}

void BM_DrawFrame(benchmark::State& state) { drawFrame(state, true); }
void BM_DrawFrameNoShadows(benchmark::State& state) { drawFrame(state, false); }

BENCHMARK(BM_DrawFrame)->Args({1280, 720})->Args({540, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFrameNoShadows)->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace heist

BENCHMARK_MAIN();
