/*
 * Folds file names and file bytes into one running 64-bit hash. contentDigest lists the folder,
 * sorts the list and feeds each name, then that file's bytes, to a single Digest; a scene file
 * outside the folder goes in last, since one inside was already met in the walk.
 */
#include "app/content_digest.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "app/state_hash.h"

namespace heist {

namespace fs = std::filesystem;

namespace {

struct Digest {
  uint64_t h = 1469598103934665603ull;
  void bytes(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  }
  // The length goes in ahead of the characters, so neighbouring texts cannot run together: "ab",
  // "c" and "a", "bc" feed different bytes.
  void text(const std::string& s) {
    const uint64_t n = s.size();
    bytes(reinterpret_cast<const char*>(&n), sizeof n);
    bytes(s.data(), s.size());
  }
  void file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string() + " for the content's digest");
    std::vector<char> buffer(1 << 16);
    uint64_t total = 0;
    // The last read comes up short and ends the loop, but gcount still tells what it got: 70000
    // bytes arrive as 65536 and then 4464.
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const auto got = static_cast<size_t>(in.gcount());
      bytes(buffer.data(), got);
      total += got;
    }
    bytes(reinterpret_cast<const char*>(&total), sizeof total);
  }
};

bool inside(const fs::path& folder, const fs::path& file) {
  // A path outside the folder comes out starting with "..", or empty when no relative path exists.
  const fs::path rel = fs::weakly_canonical(file).lexically_relative(fs::weakly_canonical(folder));
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

fs::path sceneInContent(const fs::path& contentFolder, const fs::path& sceneFile) {
  if (inside(contentFolder, sceneFile))
    return fs::weakly_canonical(sceneFile).lexically_relative(fs::weakly_canonical(contentFolder));
  return fs::weakly_canonical(sceneFile);
}

std::string contentDigest(const fs::path& contentFolder, const std::optional<fs::path>& sceneFile) {
  // Sorted by the path inside the folder, written with "/": the same content digests the same anywhere.
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(contentFolder))
    if (entry.is_regular_file())
      files.emplace_back(entry.path().lexically_relative(contentFolder).generic_string(), entry.path());
  // The directory iterator promises no order, and the hash depends on it.
  std::sort(files.begin(), files.end());
  Digest d;
  for (const auto& [name, path] : files) {
    d.text(name);
    d.file(path);
  }
  if (sceneFile && !inside(contentFolder, *sceneFile)) {
    d.text("scene:" + sceneFile->filename().string());
    d.file(*sceneFile);
  }
  return hashText(d.h);
}

}  // namespace heist
