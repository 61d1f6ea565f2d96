/*
 * Registers the text component's scene fields and tracks changes to its text, so a reader of
 * revision() can tell when the glyphs are stale.
 */
#include "platform/render/text_mesh.h"

#include "platform/scene/fields.h"

namespace heist {

std::vector<std::pair<TextAlign, const char*>> enumNames(TextAlign) {
  return {{TextAlign::Left, "left"}, {TextAlign::Centre, "centre"}, {TextAlign::Right, "right"}};
}

HEIST_REGISTER(TextMesh) { return TextMesh::describeType(); }

TypeInfo TextMesh::describeType() {
  return std::move(describe<TextMesh>("TextMesh")
                       .field("text", &TextMesh::text_)
                       .field("size", &TextMesh::size)
                       .above(0)
                       .unit("units")
                       .field("colour", &TextMesh::colour)
                       .field("align", &TextMesh::align));
}

void TextMesh::setText(std::string_view text) {
  // Setting the same text again leaves the revision alone, so calling this every frame costs no
  // rebuild.
  if (text == text_) return;
  text_ = text;
  ++revision_;
}

}  // namespace heist
