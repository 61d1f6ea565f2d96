// Heap allocations counted for the benchmarks: linking this replaces the program's operator new (every
// form) with one that counts, and can route Bullet's own allocations through the same count. The one
// counter of every benchmark program.
#pragma once

#include <cstdint>

namespace heist::bench {

// Heap allocations the program has made so far (operator new of every form, and Bullet's once routed).
uint64_t allocations();

// Bullet's aligned allocations count too from now on (call before the first world is made).
void countBulletAllocations();

}  // namespace heist::bench
