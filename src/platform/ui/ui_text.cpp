/*
 * Describes the label's fields on top of those of UIRect, and changes its text so that the
 * revision moves only when the characters differ.
 */
#include "platform/ui/ui_text.h"

#include "platform/scene/fields.h"

namespace heist {

std::vector<std::pair<UIAlign, const char*>> enumNames(UIAlign) {
  return {{UIAlign::Left, "left"}, {UIAlign::Centre, "centre"}, {UIAlign::Right, "right"}};
}

HEIST_REGISTER(UIText) { return UIText::describeType(); }

// A member, so that it can name the private text_.
TypeInfo UIText::describeType() {
  return std::move(describe<UIText>("UIText")
                       .base<UIRect>()
                       .field("text", &UIText::text_)
                       .field("fontSize", &UIText::fontSize)
                       .above(0)
                       .unit("reference units")
                       .field("colour", &UIText::colour)
                       .field("align", &UIText::align));
}

void UIText::setText(std::string_view text) {
  // Setting "120" over "120" leaves the revision alone; "121" raises it by one.
  if (text == text_) return;
  text_ = text;
  ++revision_;
}

}  // namespace heist
