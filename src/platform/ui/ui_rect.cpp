#include "platform/ui/ui_rect.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(UIRect) {
  return std::move(describe<UIRect>("UIRect")
      .field("anchor", &UIRect::anchor)
      .field("pivot", &UIRect::pivot)
      .field("position", &UIRect::position)
      .field("size", &UIRect::size)
      .field("fill", &UIRect::fill));
}

bool UIRect::shown() const { return object().activeInHierarchy(); }

}  // namespace heist
