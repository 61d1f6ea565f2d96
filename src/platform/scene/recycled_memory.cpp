#include "platform/scene/recycled_memory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <new>

// Under AddressSanitizer a kept block is poisoned until it is handed out again, so a use after free of a
// recycled object is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define HEIST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEIST_ASAN 1
#endif
#endif
#ifdef HEIST_ASAN
#include <sanitizer/asan_interface.h>
#define HEIST_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HEIST_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HEIST_POISON(p, n) ((void)(p), (void)(n))
#define HEIST_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace heist::recycled {

namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);  // every block keeps operator new's alignment
constexpr std::size_t kClasses = kLargestKept / kGrain;    // larger blocks go straight to the heap

struct FreeBlock {
  FreeBlock* next;
};

// The blocks given back on this thread, by size class. Plain data, so it stays usable while the thread's
// other objects are torn down.
struct Shelves {
  std::array<FreeBlock*, kClasses + 1> heads{};
  bool closed = false;  // the thread is ending: blocks go straight back to the heap
};
thread_local Shelves tShelves;

// Room for first-time blocks, made while a scene loads: a block of a size whose shelf is empty is cut from
// it, so the first grab, the first effect or Bullet's first list of a kind in a round needs no trip to the
// heap. Blocks cut from a slab go back to the shelves like any other and are never handed to the heap; the
// slabs stay for the program's life (chained from gSlabs, so leak checkers see them reachable).
struct Slabs {
  char* next = nullptr;
  char* end = nullptr;
  int count = 0;
  std::array<std::pair<std::uintptr_t, std::uintptr_t>, 16> ranges{};  // this thread's slabs
  bool holds(const void* block) const {
    auto at = reinterpret_cast<std::uintptr_t>(block);
    for (int i = 0; i < count; ++i)
      if (at >= ranges[i].first && at < ranges[i].second) return true;
    return false;
  }
};
thread_local Slabs tSlabs;
std::atomic<void*> gSlabs{nullptr};

#ifdef HEIST_ASAN
constexpr std::size_t kRedZone = kGrain;  // poisoned between cut blocks, so an overrun is still caught
#else
constexpr std::size_t kRedZone = 0;
#endif

// Returns the kept blocks to the heap when the thread ends (those cut from a slab stay with it).
struct Closer {
  bool armed = false;
  ~Closer() {
    tShelves.closed = true;
    for (FreeBlock*& head : tShelves.heads)
      while (head) {
        FreeBlock* b = head;
        HEIST_UNPOISON(b, sizeof(FreeBlock));
        head = b->next;
        if (!tSlabs.holds(b)) ::operator delete(b);
      }
  }
};
thread_local Closer tCloser;

std::size_t sizeClass(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain; }

}  // namespace

void* take(std::size_t bytes) {
  std::size_t c = sizeClass(bytes);
  if (c == 0 || c > kClasses) return ::operator new(bytes);
  tCloser.armed = true;  // registers the hand-back at the thread's end
  FreeBlock*& head = tShelves.heads[c];
  if (FreeBlock* b = head) {
    HEIST_UNPOISON(b, c * kGrain);
    head = b->next;
    return b;
  }
  Slabs& slabs = tSlabs;
  std::size_t room = c * kGrain;
  if (std::size_t(slabs.end - slabs.next) >= room + kRedZone) {
    void* b = slabs.next;
    slabs.next += room + kRedZone;
    HEIST_UNPOISON(b, room);
    return b;
  }
  return ::operator new(room);
}

void give(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  std::size_t c = sizeClass(bytes);
  if (c == 0 || c > kClasses || tShelves.closed) {
    if (!tSlabs.holds(block)) ::operator delete(block);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = tShelves.heads[c];
  tShelves.heads[c] = b;
  HEIST_POISON(b, c * kGrain);
}

void stock(std::size_t bytes, int count) {
  void* blocks[16];
  int n = std::min(count, 16);
  for (int i = 0; i < n; ++i) blocks[i] = take(bytes);
  for (int i = n - 1; i >= 0; --i) give(blocks[i], bytes);
}

void keepRoom(std::size_t bytes) {
  Slabs& slabs = tSlabs;
  if (std::size_t(slabs.end - slabs.next) >= bytes || slabs.count == int(slabs.ranges.size())) return;
  tCloser.armed = true;
  // The slab's first grain links it into gSlabs; the rest is cut into blocks.
  std::size_t size = bytes + kGrain;
  auto* slab = static_cast<char*>(::operator new(size));
  void* head = gSlabs.load();
  do *reinterpret_cast<void**>(slab) = head;
  while (!gSlabs.compare_exchange_weak(head, slab));
  slabs.next = slab + kGrain;
  slabs.end = slab + size;
  slabs.ranges[slabs.count++] = {reinterpret_cast<std::uintptr_t>(slabs.next),
                                 reinterpret_cast<std::uintptr_t>(slabs.end)};
  HEIST_POISON(slabs.next, bytes);
}

}  // namespace heist::recycled
