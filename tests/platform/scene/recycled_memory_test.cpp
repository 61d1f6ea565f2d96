// Freed blocks are handed out again for the next object of their size, keep operator new's alignment,
// and blocks too large to keep still work.
#include "platform/scene/recycled_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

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

namespace heist::test {
namespace {

// Room kept at a load serves first-time sizes: the blocks are apart, aligned and whole, come back through
// the shelves, and a thread ending with such blocks on its shelves or still in use hands nothing wrong to
// the heap.
TEST(RecycledMemory, RoomKeptAtALoadServesFirstTimeSizesAndOutlivesItsThread) {
  std::thread worker([] {
    recycled::keepRoom(16 * 1024);
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t bytes : {24, 40, 100, 300, 1000, 2000, 24, 40})
      blocks.push_back({static_cast<unsigned char*>(recycled::take(bytes)), bytes});
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].first) % alignof(std::max_align_t), 0u);
      std::memset(blocks[i].first, int(i + 1), blocks[i].second);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
      for (std::size_t k = 0; k < blocks[i].second; ++k) ASSERT_EQ(blocks[i].first[k], i + 1) << "block " << i;
    void* again = blocks[3].first;
    recycled::give(blocks[3].first, blocks[3].second);
    EXPECT_EQ(recycled::take(blocks[3].second), again);
    // Some go back to the shelves, one stays in use past the thread's end (as a leaked object would).
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) recycled::give(blocks[i].first, blocks[i].second);
  });
  worker.join();
}

}  // namespace
}  // namespace heist::test
