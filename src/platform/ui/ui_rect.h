// A rectangle of the on-screen interface, laid out in reference units of a 1080 x 1920 portrait screen
// (x right, y up, origin at the bottom left), against its nearest ancestor that is a UI element, or the
// screen. The base of every UI element (labels, panels, images, buttons); on the element's object.
//
// The rectangle's pivot (a point of the rectangle: 0,0 its bottom left, 1,1 its top right) sits at the
// anchor (the same kind of point of the parent's rectangle) plus `position`. The object's local scale
// scales the rectangle and everything laid out in it about the pivot (menus and panels scale in and out).
// The on-screen joystick's knob is a UIRect: its position is the knob's offset from the joystick's centre.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace heist {

class UIRect : public Component {
  HEIST_COMPONENT(UIRect)
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0.0f};        // reference units from the anchor to the pivot
  Vec2 size{100.0f, 100.0f};  // reference units
  bool fill = false;          // covers the parent's rectangle whatever anchor, position and size say

  // Drawn and hit: its object is active in the hierarchy.
  bool shown() const;
};

// The reference layout every UI element is authored in.
inline constexpr Vec2 kUIReferenceSize{1080.0f, 1920.0f};

}  // namespace heist
