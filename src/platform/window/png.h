// Writing what was drawn to a PNG file: screenshots and test artefacts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace heist {

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Reads the framebuffer now bound for reading (GL rows run from the bottom; these from the top).
Pixels readFramebuffer(int width, int height);
// Writes the picture; the parent folders are made. On failure returns a message naming the file and why.
std::string writePng(const std::filesystem::path& file, const Pixels& pixels);

}  // namespace heist
