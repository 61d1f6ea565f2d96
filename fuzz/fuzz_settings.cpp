// Settings: the input is a user's settings.json, read over the shipped settings as the game reads it. A bad
// file must end in a SettingsError (which never carries the SDK key), never a crash or a sanitizer report.
#include <cstdint>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/settings/settings.h"

namespace fs = std::filesystem;
using namespace heist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = fuzz::scratch() / "settings.json";
  fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    Settings s = Settings::load(fuzz::sourceContent() / "settings.json", file);
    (void)s.describe();
  } catch (const SettingsError&) {
  }
  return 0;
}
