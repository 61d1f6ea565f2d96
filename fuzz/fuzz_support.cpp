/*
 * Gives fuzz targets real files to load: the scratch folder is made on first use and then reused
 * for the life of the process.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace heist::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path makeScratch() {
  std::string pattern = (fs::temp_directory_path() / "heist-fuzz-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  // Static so the captureless exit handler can reach it; built before the handler is registered,
  // so it outlives the handler's run.
  static fs::path made = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(made, ec);
  });
  return made;
}

}  // namespace

const fs::path& scratch() {
  static const fs::path dir = makeScratch();
  return dir;
}

void writeFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path sourceContent() { return fs::path(HEIST_SOURCE_DIR) / "content"; }

std::pair<std::string_view, std::string_view> splitParts(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t at = all.find("\n---\n");
  if (at == std::string_view::npos) return {all, {}};
  // Skips the separator's five bytes: "a\n---\nb" gives "a" and "b", both views into the caller's
  // data.
  return {all.substr(0, at), all.substr(at + 5)};
}

}  // namespace heist::fuzz
