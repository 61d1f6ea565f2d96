#include "platform/physics/bullet_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

#include "platform/scene/recycled_memory.h"

namespace heist::bulletmemory {

namespace {

// Sits just before every block handed to Bullet: how many bytes were taken from the recycled shelves (which
// also names the size class) and where they start, so a free needs nothing from Bullet but the pointer.
struct alignas(16) Header {
  std::size_t taken;
  std::uint32_t offset;  // bytes from the start of what was taken to the block handed out
  std::uint32_t mark;    // kMark while handed out: anything else is a block this allocator never made
};
static_assert(sizeof(Header) == 16);
constexpr std::uint32_t kMark = 0xB17E7A11u;
constexpr std::size_t kHeader = sizeof(Header);

bool gInstalled = false;

void* bulletAllocate(size_t bytes, int alignment) { return allocate(bytes, alignment); }
void bulletFree(void* block) { release(block); }

// Runs while the program starts, before anything can make a Bullet object.
struct Installer {
  Installer() {
    btAlignedAllocSetCustomAligned(bulletAllocate, bulletFree);
    gInstalled = true;
  }
};
Installer gInstaller;

}  // namespace

void* allocate(std::size_t bytes, int alignment) {
  std::size_t align = alignment > int(kHeader) ? std::size_t(alignment) : kHeader;
  // Room for the header and for moving up from the shelves' own alignment (16 bytes on a desktop, 8 in
  // the browser's 32-bit build) to the block's.
  constexpr std::size_t kShelf = alignof(std::max_align_t);
  std::size_t taken = bytes + kHeader + (align > kShelf ? align - kShelf : 0);
  auto* start = static_cast<char*>(recycled::take(taken));
  auto at = reinterpret_cast<std::uintptr_t>(start) + kHeader;
  at = (at + align - 1) / align * align;
  auto* block = reinterpret_cast<char*>(at);
  auto* header = reinterpret_cast<Header*>(block - kHeader);
  header->taken = taken;
  header->offset = std::uint32_t(block - start);
  header->mark = kMark;
  return block;
}

void release(void* block) {
  if (block == nullptr) return;
  auto* header = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
  if (header->mark != kMark) {
    // Freed twice, or made before the installer ran: either way memory is already wrong.
    std::fprintf(stderr, "Bullet freed a block its allocator did not hand out (%p)\n", block);
    std::abort();
  }
  header->mark = 0;
  recycled::give(static_cast<char*>(block) - header->offset, header->taken);
}

bool installed() { return gInstalled; }

}  // namespace heist::bulletmemory
