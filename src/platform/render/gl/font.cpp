/*
 * Bakes the ASCII glyphs of a system font into one distance-field texture and lays out text as
 * quads that point into it. The constructor does all the work in order: read the file, take the
 * metrics, pack the glyphs, upload. Afterwards layout and width only read the glyph table, in em
 * units, so a caller scales the results by its text height.
 */
#include "platform/render/gl/font.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stb_truetype.h>

namespace heist::gl {

namespace {
constexpr int kBakePixels = 56;  // em height the atlas is baked at
constexpr int kPadding = 6;      // pixels of distance field around each glyph
constexpr int kAtlas = 1024;
}  // namespace

std::vector<std::filesystem::path> Font::searchPaths() {
  return {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"};
}

Font::Font() {
  std::vector<unsigned char> data;
  // A file that cannot be opened, or that is empty, is passed over for the next path.
  for (const auto& p : searchPaths()) {
    std::ifstream in(p, std::ios::binary);
    if (!in) continue;
    data.assign(std::istreambuf_iterator<char>(in), {});
    if (!data.empty()) {
      file_ = p;
      break;
    }
  }
  if (data.empty())
    throw std::runtime_error("font: DejaVu Sans not found at " + searchPaths()[0].string() +
                             " (install fonts-dejavu-core)");
  // The font info points into data rather than copying it, so data must live until the last glyph
  // is baked.
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
    throw std::runtime_error("font: " + file_.string() + " is not a TrueType font stb_truetype can read");

  float scale = stbtt_ScaleForPixelHeight(&info, kBakePixels);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  // An em here is ascent minus descent, and desc is negative below the baseline. With 1900 and
  // -500 the em is 2400 font units, which the scale maps to 56 pixels.
  float em = static_cast<float>(asc - desc);
  ascent_ = asc / em;
  int x0, y0, x1, y1;
  if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) capHeight_ = y1 / em;
  spread_ = static_cast<float>(kPadding) / kBakePixels;

  std::vector<unsigned char> atlas(kAtlas * kAtlas, 0);
  int penX = 1, penY = 1, rowH = 0;
  // The outline lies at 128 and the value drops by about 21.3 a pixel, reaching 0 at the 6 pixels
  // of padding.
  const float pixelDist = 128.0f / kPadding;
  for (int cp = 32; cp < 128; ++cp) {
    Glyph& g = glyphs_[cp - 32];
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);
    g.advance = adv * scale / kBakePixels;
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* sdf = stbtt_GetCodepointSDF(&info, scale, cp, kPadding, 128, pixelDist, &w, &h, &xo, &yo);
    if (sdf == nullptr) continue;  // a space
    // Glyphs fill rows from left to right, and a new row starts below the tallest glyph of the
    // last. The free pixel between neighbours keeps linear filtering from mixing them.
    if (penX + w + 1 > kAtlas) {
      penX = 1;
      penY += rowH + 1;
      rowH = 0;
    }
    // A glyph that no longer fits keeps its advance but has size zero, so layout leaves a gap for
    // it.
    if (penY + h + 1 <= kAtlas) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) atlas[(penY + y) * kAtlas + penX + x] = sdf[y * w + x];
      g.uvMin = Vec2(penX, penY) / float(kAtlas);
      g.uvMax = Vec2(penX + w, penY + h) / float(kAtlas);
      // yo is from the baseline (y down); the line's top is ascent above the baseline.
      g.offset = Vec2(xo, yo) / float(kBakePixels);
      g.size = Vec2(w, h) / float(kBakePixels);
      penX += w + 1;
      rowH = std::max(rowH, h);
    }
    stbtt_FreeSDF(sdf, nullptr);
  }
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlas, kAtlas, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
  // The default minifying filter needs mipmaps, and there are none here.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

Font::~Font() {
  if (texture_) glDeleteTextures(1, &texture_);
}

std::vector<Font::Quad> Font::layout(std::string_view text, float* width) const {
  std::vector<Quad> out;
  out.reserve(text.size());
  float pen = 0.0f;
  for (unsigned char c : text) {
    // Bytes are taken singly, so a UTF-8 letter of two bytes becomes two question marks.
    int i = (c >= 32 && c < 128) ? c - 32 : '?' - 32;
    const Glyph& g = glyphs_[i];
    if (g.size.x > 0.0f) {
      // The offset is usually negative: with an ascent of 0.8 and an offset of -0.75 the quad
      // starts 0.05 below the line's top.
      Vec2 tl(pen + g.offset.x, ascent_ + g.offset.y);
      out.push_back({tl, tl + g.size, g.uvMin, g.uvMax});
    }
    pen += g.advance;
  }
  if (width) *width = pen;
  return out;
}

float Font::width(std::string_view text) const {
  float w = 0.0f;
  // The fallback must stay the same as in layout, or measured and drawn widths would differ.
  for (unsigned char c : text) w += glyphs_[(c >= 32 && c < 128) ? c - 32 : '?' - 32].advance;
  return w;
}

}  // namespace heist::gl
