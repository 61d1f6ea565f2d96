// A plain coloured rectangle of the interface: the backing of a panel or menu. On the panel's object.
#pragma once

#include "platform/ui/ui_rect.h"

namespace heist {

class UIPanel : public UIRect {
  HEIST_COMPONENT(UIPanel)
 public:
  Vec4 colour{0.0f, 0.0f, 0.0f, 0.6f};
  float cornerRadius = 0.0f;  // reference units
};

}  // namespace heist
