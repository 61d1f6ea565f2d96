// Heap allocations per frame on the island itself: the built-in player plays a headless game (walking,
// grabbing, carrying, the interface, events) and every heap allocation of the process is counted — ours,
// Bullet's and the libraries' — by putting this program's malloc family in front of the C library's. The
// frames are told apart by the frame source, so each frame's count is known. Frames at a scene load (and
// the second after it) are reported apart: a load may allocate; so are a round's end (from the last item's
// delivery, while the list stays empty, for at most 6 s: the clear, its save, the panel, the money income,
// and the continue that starts the next round)
// and a lost round until its reload. With --sites, the call stacks of the steady state's allocations are
// kept and the commonest printed with the first frame each was seen in (addresses for addr2line).
//
//   bench_island_alloc [--seconds S] [--warmup S] [--seed N] [--sites]
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "app/frame_source.h"
#include "app/runner.h"
#include "flow/Main.h"

// --- Every allocation of the process is counted. ---
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<uint64_t> gCount{0};
bool gKeepSites = false;
thread_local bool tInside = false;

constexpr int kDepth = 10;
constexpr size_t kMaxSites = 1 << 20;
struct Site {
  void* pc[kDepth];
  int n;
};
Site* gSites = nullptr;  // fixed storage, made before counting starts
std::atomic<size_t> gSiteCount{0};

void counted() {
  gCount.fetch_add(1, std::memory_order_relaxed);
  if (!gKeepSites || tInside) return;
  tInside = true;
  size_t i = gSiteCount.fetch_add(1, std::memory_order_relaxed);
  if (i < kMaxSites) gSites[i].n = backtrace(gSites[i].pc, kDepth);
  tInside = false;
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  counted();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
  counted();
  return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
  counted();
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t a, size_t n) {
  counted();
  return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
  counted();
  return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
  counted();
  void* p = __libc_memalign(a, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

using namespace heist;

// Headless frames of 1/60 s that note the allocation count at the start of each.
class CountingFrames final : public FrameSource {
 public:
  explicit CountingFrames(size_t frames) {
    marks.reserve(frames + 16);
    loads.reserve(frames + 16);
    roundEnds.reserve(frames + 16);
  }
  bool headless() const override { return true; }
  void open(Services& services) override { services_ = &services; }
  std::optional<float> nextFrame() override {
    marks.push_back(gCount.load(std::memory_order_relaxed));
    loads.push_back(services_ && services_->scenes ? services_->scenes->loads() : 0);
    // The frame that just ran: a round's end or a lost round?
    bool ending = false;
    if (Main* m = Main::main.get()) {
      size_t listed = m->levelStealItems.size();
      if (listed == 0 && listedBefore_ > 0) endingFor_ = kRoundEndFrames;
      // The frame whose continue starts the next round still belongs to the end of the last.
      ending = m->loose || endingFor_ > 0;
      if (listed > 0) endingFor_ = 0;
      listedBefore_ = listed;
      if (endingFor_ > 0) --endingFor_;
    }
    roundEnds.push_back(ending);
    return HeadlessFrames::kFrameSeconds;
  }
  std::vector<uint64_t> marks;
  std::vector<int> loads;
  std::vector<bool> roundEnds;  // [f]: frame f - 1 was part of a round's end

 private:
  static constexpr int kRoundEndFrames = 360;
  Services* services_ = nullptr;
  size_t listedBefore_ = 0;
  int endingFor_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 120, warmup = 5;
  uint64_t seed = 1;
  bool sites = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--warmup") && i + 1 < argc)
      warmup = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--sites"))
      sites = true;
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--warmup S] [--seed N] [--sites]\n", argv[0]);
      return 2;
    }
  }
  if (sites) {
    gSites = static_cast<Site*>(__libc_malloc(sizeof(Site) * kMaxSites));
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder now, not in the middle of a frame
  }
  // A save of its own, so the run starts from a fresh game and leaves the user's alone.
  char dir[] = "/tmp/heist-alloc-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  RunOptions options;
  options.headless = true;
  options.autoplay = true;
  options.seconds = seconds;
  options.seed = seed;
  options.save = std::filesystem::path(dir) / "save.db";
  std::ostringstream out, err;
  size_t frames = size_t(seconds * 60) + 2;
  CountingFrames source(frames);
  int firstCounted = int(warmup * 60);
  uint64_t armedAt = 0;
  {
    Runner runner(options, out, err);
    runner.prepare(source);
    // Sites are kept for the whole run; those outside steady frames are skipped when printing.
    armedAt = gCount.load();
    gKeepSites = sites;
    runner.run();
    gKeepSites = false;
    runner.finish();
  }
  std::filesystem::remove_all(dir);

  const auto& m = source.marks;
  const auto& l = source.loads;
  const auto& ends = source.roundEnds;
  // Frame f ran between marks f and f + 1; whether it belonged to a round's end was noted at mark f + 1.
  auto atRoundEnd = [&](size_t f) { return f + 1 < ends.size() && ends[f + 1]; };
  uint64_t steady = 0, nearLoad = 0, roundEnd = 0;
  int roundEndFrames = 0;
  int steadyFrames = 0, framesWithAlloc = 0, worst = 0, worstFrame = -1;
  int lastLoad = -1000000;
  std::vector<std::pair<int, uint64_t>> allocating;
  for (size_t f = 1; f + 1 < m.size(); ++f) {
    if (l[f + 1] != l[f]) lastLoad = int(f);  // a load during frame f
    uint64_t n = m[f + 1] - m[f];             // allocations during frame f
    if (int(f) < firstCounted) continue;
    if (int(f) - lastLoad < 60) {
      nearLoad += n;
      continue;
    }
    if (atRoundEnd(f)) {
      roundEnd += n;
      ++roundEndFrames;
      continue;
    }
    ++steadyFrames;
    steady += n;
    if (n) {
      ++framesWithAlloc;
      if (allocating.size() < 40) allocating.push_back({int(f), n});
      if (int(n) > worst) worst = int(n), worstFrame = int(f);
    }
  }
  std::printf(
      "RESULT frames=%d steady_frames=%d steady_allocs=%llu allocs_per_frame=%.4f frames_with_allocs=%d "
      "worst_frame=%d(%d) allocs_near_loads=%llu scene_loads=%d round_end_frames=%d allocs_at_round_ends=%llu\n",
      int(m.size()), steadyFrames, (unsigned long long)steady, steadyFrames ? double(steady) / steadyFrames : 0.0,
      framesWithAlloc, worstFrame, worst, (unsigned long long)nearLoad, l.empty() ? 0 : l.back(), roundEndFrames,
      (unsigned long long)roundEnd);
  std::printf("allocating frames (frame:count):");
  for (auto& [f, n] : allocating) std::printf(" %d:%llu", f, (unsigned long long)n);
  std::printf("\n");
  if (sites) {
    // Sites from steady frames only: an allocation's index falls between the frame's marks.
    size_t kept = std::min<size_t>(gSiteCount.load(), kMaxSites);
    std::map<std::vector<void*>, int> counts;
    std::map<std::vector<void*>, int> firstFrame;
    size_t f = 1;
    int lastLoad2 = -1000000;
    // Site indices and counts advance together: the i-th counted allocation after arming is site i.
    uint64_t base = armedAt;
    for (size_t i = 0; i < kept; ++i) {
      uint64_t at = base + i;
      while (f + 1 < m.size() && m[f + 1] <= at) {
        ++f;
        if (f + 1 < l.size() && l[f + 1] != l[f]) lastLoad2 = int(f);
      }
      if (int(f) < firstCounted || int(f) - lastLoad2 < 60 || f + 1 >= m.size() || atRoundEnd(f)) continue;
      std::vector<void*> stack(gSites[i].pc + 1, gSites[i].pc + gSites[i].n);
      if (counts[stack]++ == 0) firstFrame[stack] = int(f);
    }
    std::vector<std::pair<int, std::vector<void*>>> order;
    for (auto& [k, v] : counts) order.push_back({v, k});
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < order.size() && i < 80; ++i) {
      std::printf("SITE %d (first in frame %d):", order[i].first, firstFrame[order[i].second]);
      for (void* pc : order[i].second) {
        Dl_info info;
        if (dladdr(pc, &info) && info.dli_fname)
          std::printf(" %s+0x%lx",
                      std::strrchr(info.dli_fname, '/') ? std::strrchr(info.dli_fname, '/') + 1 : info.dli_fname,
                      (unsigned long)((char*)pc - (char*)info.dli_fbase));
        else
          std::printf(" %p", pc);
      }
      std::printf("\n");
    }
  }
  return 0;
}
