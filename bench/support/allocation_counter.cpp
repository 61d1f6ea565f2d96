// In a file of its own: where the compiler sees a replacement operator new and its operator delete
// together it takes malloc/free behind them for a mismatched pair.
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

namespace {

// Counts allocations made, not blocks still held, as no delete lowers it. Its constant initialiser
// has it ready before other files' static constructors allocate. Relaxed order is enough because
// no other data is published through it.
std::atomic<uint64_t> gAllocations{0};

void* allocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for a failure here, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc has required: 40 bytes
  // at alignment 32 become 64.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

void* bulletAllocate(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // Goes straight to malloc, since going through operator new would count the block twice.
  return std::malloc(size);
}
void bulletFree(void* p) { std::free(p); }

}  // namespace

namespace heist::bench {

uint64_t allocations() { return gAllocations.load(std::memory_order_relaxed); }

void countBulletAllocations() { btAlignedAllocSetCustom(bulletAllocate, bulletFree); }

}  // namespace heist::bench

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Repeats allocate's steps instead of calling it: a bad_alloc leaving a noexcept function would
// end the program, while here failure must return null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
// One free serves every form below, aligned ones included, because malloc and aligned_alloc blocks
// are both released by it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
