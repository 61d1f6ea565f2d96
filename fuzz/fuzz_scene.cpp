// Scene files with their prefabs: the input is a scene file, optionally followed by a line "---" and a prefab
// file. Both go into a copy of the game's content folder (scenes/fuzz.json, prefabs/fuzz.json) beside the real
// prefabs, and the scene is loaded as the game loads one. A bad file must end in a LoadError, never a crash,
// a sanitizer report, a hang or memory without bound.
#include <cstdint>
#include <cstddef>

#include "fuzz_support.h"
#include "platform/audio/audio_clip.h"
#include "platform/input/input.h"
#include "platform/scene/load_context.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/services.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"

namespace fs = std::filesystem;
using namespace heist;

namespace {

const fs::path& content() {
  static const fs::path dir = [] {
    fs::path c = fuzz::scratch() / "content";
    fs::create_directories(c);
    fs::copy(fuzz::sourceContent(), c, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    AudioClips::library().setDirectory(c / "sounds");
    return c;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& c = content();
  auto [scene, prefab] = fuzz::splitParts(data, size);
  fuzz::writeFile(c / "scenes" / "fuzz.json", scene);
  fuzz::writeFile(c / "prefabs" / "fuzz.json", prefab);
  GameTime time;
  Input input;
  Random random;
  Services services;
  services.time = &time;
  services.input = &input;
  services.random = &random;
  try {
    loadSceneFile(c / "scenes" / "fuzz.json", services);
  } catch (const LoadError&) {
  }
  return 0;
}
