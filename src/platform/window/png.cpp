/*
 * Moves pixels from the GL into memory as top-down RGBA rows, then encodes such a picture as a PNG
 * file. Failures to write come back as text, and an empty string means success.
 */
#include "platform/window/png.h"

#include <cstring>
#include <system_error>

#include <stb_image_write.h>

#include "platform/render/gl/gl.h"

namespace heist {

Pixels readFramebuffer(int width, int height) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<size_t>(width) * height * 4);
  // Rows follow each other without padding, as the row arithmetic below expects.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Rows swap in pairs from the outside in; with a height of 5, rows 0 and 4 and rows 1 and 3 swap
  // while row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &p.rgba[y * row];
    uint8_t* b = &p.rgba[(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return p;
}

std::string writePng(const std::filesystem::path& file, const Pixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return "screenshot " + file.string() + ": nothing was drawn";
  std::error_code ec;
  // A bare file name has no folder to make, and a folder that already exists is not an error.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    return "screenshot " + file.string() + ": cannot make the folder " + file.parent_path().string() + ": " +
           ec.message();
  if (!stbi_write_png(file.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4))
    return "screenshot " + file.string() + ": cannot write the file (is the folder writable?)";
  return {};
}

}  // namespace heist
