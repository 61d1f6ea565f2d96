// The game's typeface as a signed-distance atlas: DejaVu Sans Bold from the system's font folder, baked
// once into a GL texture, with glyph metrics for laying out a line. Shared by the interface labels and the
// 3D price labels; owned by the renderer, needs a current GL context.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/gl/gl.h"
#include "platform/scene/math.h"

namespace heist::gl {

class Font {
 public:
  struct Glyph {
    Vec2 uvMin{0.0f}, uvMax{0.0f};
    Vec2 offset{0.0f};  // from the pen on the baseline to the quad's top left, in em units (y down)
    Vec2 size{0.0f};    // quad size in em units
    float advance = 0.0f;
  };
  // A glyph quad placed on a line: top-left and bottom-right in em units (y down from the top of the
  // line), with its texture corners.
  struct Quad {
    Vec2 min, max, uvMin, uvMax;
  };

  // Where DejaVu Sans Bold is looked for (the first file that exists wins).
  static std::vector<std::filesystem::path> searchPaths();
  // Loads and bakes. Throws std::runtime_error naming the file when none can be read.
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  GLuint texture() const { return texture_; }
  const std::filesystem::path& file() const { return file_; }
  // Lays out one line: quads in em units, the line 1 em high with its baseline at `ascent()`.
  std::vector<Quad> layout(std::string_view text, float* width = nullptr) const;
  float width(std::string_view text) const;
  float ascent() const { return ascent_; }
  float capHeight() const { return capHeight_; }
  // The distance-field spread in em units, for the shader's edge width.
  float spread() const { return spread_; }

 private:
  std::filesystem::path file_;
  std::array<Glyph, 96> glyphs_{};  // printable ASCII, 32 to 127 ("?" for anything else)
  GLuint texture_ = 0;
  float ascent_ = 0.8f, capHeight_ = 0.73f, spread_ = 0.1f;
};

}  // namespace heist::gl
