// What saving costs the frame that saves: one durable write, a house clear's four writes in one group, a read.
#include <filesystem>
#include <sstream>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include "platform/store/save_store.h"

namespace {

namespace fs = std::filesystem;

// A save file in a fresh folder under $TMPDIR (set it to measure another disk), removed afterwards.
struct BenchSave {
  BenchSave() {
    std::string pattern = (fs::temp_directory_path() / "heist-store-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir = pattern;
    store = heist::SaveStore::open(dir / "progress.db", report);
  }
  ~BenchSave() {
    store.reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::ostringstream report;
  std::unique_ptr<heist::SaveStore> store;
};

void BM_SetInt(benchmark::State& state) {
  BenchSave save;
  int32_t i = 0;
  for (auto _ : state) save.store->setInt("money", ++i);
}
BENCHMARK(BM_SetInt);

void BM_HouseClearGroup(benchmark::State& state) {
  BenchSave save;
  int32_t i = 0;
  for (auto _ : state) {
    ++i;
    save.store->group([&] {
      save.store->setInt("lvl", i);
      save.store->setInt("lasthouseid", i % 20);
      save.store->setInt("house" + std::to_string(i % 20), 1);
      save.store->setInt("money", i * 100);
    });
  }
}
BENCHMARK(BM_HouseClearGroup);

void BM_GetInt(benchmark::State& state) {
  BenchSave save;
  for (int h = 0; h < 20; ++h) save.store->setInt("house" + std::to_string(h), 1);
  for (auto _ : state) benchmark::DoNotOptimize(save.store->getInt("house7"));
}
BENCHMARK(BM_GetInt);

}  // namespace

BENCHMARK_MAIN();
