#include "platform/store/sqlite_memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sqlite3.h>

#include "platform/scene/recycled_memory.h"

namespace heist::sqlitememory {

namespace {

// Sits just before every block handed to SQLite: how many bytes were taken from the recycled shelves (which
// names the size class, and tells SQLite's size query the block's size).
struct alignas(16) Header {
  std::uint64_t taken;
  std::uint32_t mark;  // kMark while handed out
  std::uint32_t unused;
};
static_assert(sizeof(Header) == 16);
constexpr std::uint32_t kMark = 0x5A7E5A7Eu;
constexpr std::size_t kHeader = sizeof(Header);

bool gInstalled = false;

Header* headerOf(void* block) {
  auto* header = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
  if (header->mark != kMark) {
    std::fprintf(stderr, "SQLite freed a block its allocator did not hand out (%p)\n", block);
    std::abort();
  }
  return header;
}

void* take(int bytes) {
  if (bytes <= 0) return nullptr;
  std::size_t taken = std::size_t(bytes) + kHeader;
  void* start;
  try {
    start = recycled::take(taken);
  } catch (const std::bad_alloc&) {
    return nullptr;  // SQLite reports out of memory to its caller
  }
  auto* header = static_cast<Header*>(start);
  header->taken = taken;
  header->mark = kMark;
  return static_cast<char*>(start) + kHeader;
}

void give(void* block) {
  if (block == nullptr) return;
  Header* header = headerOf(block);
  header->mark = 0;
  recycled::give(header, header->taken);
}

int sizeOf(void* block) { return block ? int(headerOf(block)->taken - kHeader) : 0; }

void* resize(void* block, int bytes) {
  // SQLite never asks for 0 or less here (it frees instead), and the old block stays whole on failure.
  void* moved = take(bytes);
  if (moved == nullptr) return nullptr;
  int old = sizeOf(block);
  std::memcpy(moved, block, std::size_t(old < bytes ? old : bytes));
  give(block);
  return moved;
}

int roundUp(int bytes) { return (bytes + 15) & ~15; }  // the shelves' grain: what a block really holds
int init(void*) { return SQLITE_OK; }
void shutdown(void*) {}

// Runs while the program starts, before anything can open a save file.
struct Installer {
  Installer() {
    static const sqlite3_mem_methods methods{take, give, resize, sizeOf, roundUp, init, shutdown, nullptr};
    gInstalled = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
  }
};
Installer gInstaller;

}  // namespace

bool installed() { return gInstalled; }

}  // namespace heist::sqlitememory
