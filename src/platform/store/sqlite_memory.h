// SQLite's own memory (its parser, prepared programs, page cache and write-ahead log buffers) comes from
// recycled size-class blocks, so saving progress in the middle of a round (a gate bought) takes no heap
// allocation once each size has been used. Installed once, before SQLite is first used in the process, by a
// static installer in this library; SQLite never changes allocator afterwards, so every block is freed by the
// allocator that made it. Only where and how the memory comes differs: the save file, its format and its
// syncing are SQLite's as before.
#pragma once

namespace heist::sqlitememory {

// Whether SQLite's allocations go through the recycled blocks (true in every program that links the store,
// unless something used SQLite before the installer ran).
bool installed();

}  // namespace heist::sqlitememory
