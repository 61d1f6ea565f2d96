/*
 * Registers the panel type: the rectangle's fields plus a colour and a corner radius declared with
 * a minimum of 0.
 */
#include "platform/ui/ui_panel.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(UIPanel) {
  return std::move(describe<UIPanel>("UIPanel")
                       .base<UIRect>()
                       .field("colour", &UIPanel::colour)
                       .field("cornerRadius", &UIPanel::cornerRadius)
                       .atLeast(0)
                       .unit("reference units"));
}

}  // namespace heist
