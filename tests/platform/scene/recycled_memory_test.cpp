// Freed blocks are handed out again for the next object of their size, keep operator new's alignment,
// and blocks too large to keep still work.
#include "platform/scene/recycled_memory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace heist::test {
namespace {

TEST(RecycledMemory, AFreedBlockServesTheNextOfItsSizeOthersStayApart) {
  void* a = recycled::take(40);
  std::memset(a, 0xab, 40);
  recycled::give(a, 40);
  void* again = recycled::take(36);  // same size class
  EXPECT_EQ(again, a);
  void* other = recycled::take(200);
  EXPECT_NE(other, again);
  for (void* p : {again, other}) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
  std::memset(other, 0, 200);
  recycled::give(again, 36);
  recycled::give(other, 200);
  // Too large to keep: straight from and back to the heap.
  void* big = recycled::take(1 << 20);
  std::memset(big, 1, 1 << 20);
  recycled::give(big, 1 << 20);
  recycled::give(nullptr, 8);
}

}  // namespace
}  // namespace heist::test
