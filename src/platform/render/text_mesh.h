// Text standing in the world, facing along its object's forward: the prices on island gates and houses.
// On the object it labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace heist {

enum class TextAlign { Left, Centre, Right };
std::vector<std::pair<TextAlign, const char*>> enumNames(TextAlign);

class TextMesh : public Component {
  HEIST_COMPONENT(TextMesh)
 public:
  float size = 1.0f;  // units: the height of a capital letter
  Vec4 colour{1.0f};
  TextAlign align = TextAlign::Centre;

  const std::string& text() const { return text_; }
  void setText(std::string_view text);
  // Goes up with every change of the text, so the renderer rebuilds the glyphs only when needed.
  uint32_t revision() const { return revision_; }

  static TypeInfo describeType();

 private:
  std::string text_;
  uint32_t revision_ = 0;
};

}  // namespace heist
