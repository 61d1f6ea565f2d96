// A text label of the interface: the money counter, the level caption, the countdown. On the label's
// object; its rectangle (UIRect) is the box the text is set in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/ui_rect.h"

namespace heist {

enum class UIAlign { Left, Centre, Right };
std::vector<std::pair<UIAlign, const char*>> enumNames(UIAlign);

class UIText : public UIRect {
  HEIST_COMPONENT(UIText)
 public:
  float fontSize = 64.0f;  // reference units: the line height
  Vec4 colour{1.0f};
  UIAlign align = UIAlign::Centre;

  const std::string& text() const { return text_; }
  void setText(std::string_view text);
  // Goes up with every change of the text, so the renderer lays the glyphs out again only when needed.
  uint32_t revision() const { return revision_; }
  // Makes room for a text of `bytes` without changing it, so setting one that long later takes no memory.
  void keepRoom(size_t bytes) { text_.reserve(bytes); }
  static constexpr size_t kRoomKept = 48;

  static TypeInfo describeType();

 private:
  std::string text_;
  uint32_t revision_ = 0;
};

}  // namespace heist
