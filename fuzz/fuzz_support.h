// What the fuzz targets share: a private scratch folder for the files an input becomes, and writing them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace heist::fuzz {

// A folder of this process's own under the system's temporary folder, made once, removed at exit.
const std::filesystem::path& scratch();

// Writes `bytes` to `file` (made or replaced).
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The source tree's content folder (holding scenes.json, prefabs, sounds, settings).
std::filesystem::path sourceContent();

// Splits an input at the first line "---" into two parts (the second empty when there is none).
std::pair<std::string_view, std::string_view> splitParts(const uint8_t* data, size_t size);

}  // namespace heist::fuzz
