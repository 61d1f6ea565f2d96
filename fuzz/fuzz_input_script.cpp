// Input scripts: the input is a script file, read, checked against a small scene's objects and played into the
// input as a run plays it. A bad file must end in a LoadError, never a crash or a sanitizer report.
#include <cstdint>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "app/input_script.h"
#include "fuzz_support.h"
#include "platform/input/input.h"
#include "platform/scene/load_context.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/services.h"
#include "platform/time/game_time.h"

namespace fs = std::filesystem;
using namespace heist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameTime time;
  static Input input;
  static Services services = [] {
    Services s;
    s.time = &time;
    s.input = &input;
    return s;
  }();
  static std::unique_ptr<Scene> scene = loadScene(nlohmann::json::parse(R"({"name": "taps", "objects": [
      {"name": "House3", "children": [{"name": "Popup", "children": [{"name": "Button"}]}]}],
      "templates": [{"name": "Police"}]})"),
                                                  "taps.json", services);
  const fs::path file = fuzz::scratch() / "script.json";
  fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    InputScript script = InputScript::readFile(file);
    script.checkTaps(*scene);
    for (double t = 0; t < 5.0 && script.applied() < script.events().size(); t += 1.0 / 60) {
      script.applyDue(t, input);
      input.beginFrame();
      input.takeTaps();
    }
  } catch (const LoadError&) {
  }
  return 0;
}
