/*
 * Registers the layout fields by name and reads visibility from the object's hierarchy state.
 */
#include "platform/ui/ui_rect.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(UIRect) {
  return std::move(describe<UIRect>("UIRect")
                       .field("anchor", &UIRect::anchor)
                       .field("pivot", &UIRect::pivot)
                       .field("position", &UIRect::position)
                       .unit("reference units")
                       .field("size", &UIRect::size)
                       .unit("reference units")
                       .field("fill", &UIRect::fill));
}

// Asked afresh on each call, so no copy kept here can go stale.
bool UIRect::shown() const { return object().activeInHierarchy(); }

}  // namespace heist
