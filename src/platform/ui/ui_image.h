// A picture of the interface, tinted by a colour: icons, the joystick's ring and knob, the vibration
// cross. On the image's object.
#pragma once

#include <string>

#include "platform/ui/ui_rect.h"

namespace heist {

class UIImage : public UIRect {
  HEIST_COMPONENT(UIImage)
 public:
  Vec4 colour{1.0f};
  // What is drawn: the name of a built-in shape ("circle", "ring", "cross", "arrow", "coin") or "" for
  // a plain rectangle. The renderer decides how each looks.
  std::string image;
};

}  // namespace heist
