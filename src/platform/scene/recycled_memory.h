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

}  // namespace heist::recycled
