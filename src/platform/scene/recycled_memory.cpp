#include "platform/scene/recycled_memory.h"

#include <algorithm>
#include <array>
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

// Returns the kept blocks to the heap when the thread ends.
struct Closer {
  bool armed = false;
  ~Closer() {
    tShelves.closed = true;
    for (FreeBlock*& head : tShelves.heads)
      while (head) {
        FreeBlock* b = head;
        HEIST_UNPOISON(b, sizeof(FreeBlock));
        head = b->next;
        ::operator delete(b);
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
  return ::operator new(c* kGrain);
}

void give(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  std::size_t c = sizeClass(bytes);
  if (c == 0 || c > kClasses || tShelves.closed) {
    ::operator delete(block);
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

}  // namespace heist::recycled
