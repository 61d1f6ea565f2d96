// Memory for objects made and freed again and again while a round is played (components such as the
// hands' grab joint, the frames of timed routines): a freed block is kept for the next object of its size
// class, so the steady state of a round makes no heap allocations once each size has been used once.
// Blocks are kept per thread and handed back to the heap when the thread ends.
#pragma once

#include <cstddef>

namespace heist::recycled {

// A block of at least `bytes`, aligned as operator new aligns. Never null (throws like operator new).
void* take(std::size_t bytes);
// Gives back a block from take(bytes), with the same `bytes`.
void give(void* block, std::size_t bytes) noexcept;

// Makes sure `count` (at most 16) blocks for `bytes` are kept ready, so the first objects of that size made
// later in a round take no heap allocation (call while loading).
void stock(std::size_t bytes, int count);

// Makes sure at least `bytes` are ready for blocks of sizes not yet kept, so their first use later in a
// round takes no heap allocation (call while loading). Room is taken from the heap only when less is left.
void keepRoom(std::size_t bytes);

// The largest block kept for reuse; larger ones come from and go back to the heap each time.
inline constexpr std::size_t kLargestKept = 16384;

// A standard allocator over take/give, for lists that come and go with objects made during a round (an
// effect's particles): the list's room is the last such list's.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "blocks keep operator new's alignment only");
    return static_cast<T*>(take(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace heist::recycled
