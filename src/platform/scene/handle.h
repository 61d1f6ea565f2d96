// Generation-checked handles: an index and a generation, zero meaning none. Every object and every
// component of a scene has one; once it is destroyed the handle reads as not live and never dangles.
#pragma once

#include <cstdint>
#include <vector>

namespace heist {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool isNone() const { return index == 0; }
  friend bool operator==(const Handle&, const Handle&) = default;
};

// The table behind a kind of handle. One per process for objects and one for components: only one scene
// is live at a time, and handles into a scene that was replaced simply read as not live.
class SlotTable {
 public:
  Handle add(void* item);
  void remove(Handle h);
  void* get(Handle h) const {
    if (h.index == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.item : nullptr;
  }

 private:
  struct Slot {
    void* item = nullptr;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots_{1};  // slot 0 is "none"
  std::vector<uint32_t> free_;
};

// Defined here so that every Ref's look-up (many a step) is inlined, not a call.
inline SlotTable& objectSlots() {
  static SlotTable table;
  return table;
}
inline SlotTable& componentSlots() {
  static SlotTable table;
  return table;
}

}  // namespace heist
