#include "platform/scene/handle.h"

namespace heist {

Handle SlotTable::add(void* item) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
    // The free list can come to hold every slot: its room grows with the table's, so freeing an object in
    // the middle of a round takes no memory.
    if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
  }
  Slot& s = slots_[index];
  s.item = item;
  if (s.generation == 0) s.generation = 1;
  return {index, s.generation};
}

void SlotTable::remove(Handle h) {
  if (get(h) == nullptr) return;
  Slot& s = slots_[h.index];
  s.item = nullptr;
  // Skip generation 0 on wrap-around so a stale handle can never come back to life as "none".
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(h.index);
}

}  // namespace heist
