// Bullet's own memory (bodies, shapes, broadphase nodes and proxies, constraints and their lists) comes from
// recycled size-class blocks, so moving a box, re-adding a body or making a grab's joint in the middle of a
// round takes no heap allocation once each size has been used. Installed once, before any Bullet object is
// made, by a static installer in this library; the choice is never changed afterwards (a block must be freed
// by the allocator that made it).
#pragma once

#include <cstddef>

namespace heist::bulletmemory {

// Bullet's aligned allocation and free, as installed (exposed for tests).
void* allocate(std::size_t bytes, int alignment);
void release(void* block);

// Whether Bullet's allocations go through the functions above (true in every program that links physics).
bool installed();

}  // namespace heist::bulletmemory
