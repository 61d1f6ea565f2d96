// The game in a browser page: the page (web/index.html, web/page.js) has loaded the content and read the
// saved progress; main makes the run from the page's address flags and hands each animation frame to the
// runner. What went wrong is one message on the console and on the page.
// The browser build only (the web preset); empty in the desktop build.
// The JavaScript in EM_JS and EM_ASM is not C++, and the formatter would break it (`!==`), so it stays as written.
// clang-format off
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/runner.h"
#include "app/state_dump.h"
#include "app/browser_frames.h"
#include "platform/scene/scene_manager.h"

// The page's address flags, "autoplay&debug", as the page read them from its query string.
EM_JS(int, heist_flag, (const char* name), {
  var params = new URLSearchParams(window.location.search);
  if (!params.has(UTF8ToString(name))) return 0;
  var v = params.get(UTF8ToString(name));
  return v === "" || v === "1" || v === "true" ? 1 : 0;
});

EM_JS(void, heist_page_started, (), { if (Module.heistStarted) Module.heistStarted(); });
EM_JS(void, heist_page_failed, (const char* message), {
  if (Module.heistFailed) Module.heistFailed(UTF8ToString(message));
});

namespace heist {
namespace {

struct Page {
  std::unique_ptr<BrowserFrames> frames;
  std::unique_ptr<Runner> runner;
};

Page* gPage = nullptr;

void fail(const std::string& message) {
  std::cerr << "heist: " << message << std::endl;
  heist_page_failed(message.c_str());
}

void frame() {
  const double start = emscripten_get_now();
  try {
    if (!gPage->runner->step()) {
      emscripten_cancel_main_loop();
      return;
    }
  } catch (const std::exception& e) {
    emscripten_cancel_main_loop();
    fail(std::string("the game stopped: ") + e.what());
    return;
  }
  gPage->frames->measured(emscripten_get_now() - start);
  // The time from opening the page to its first drawn frame, for the page's measurements.
  static bool first = true;
  if (first) EM_ASM({ window.heistFirstFrameAt = performance.now(); });
  first = false;
}

}  // namespace
}  // namespace heist

// For the page's tests and the curious: the scene's state dump, the pointer as the game reads it, the canvas's
// size and the frame cost, as JSON.
// The caller frees the text with heist_free.
extern "C" EMSCRIPTEN_KEEPALIVE char* heist_state_json() {
  using namespace heist;
  nlohmann::ordered_json j;
  if (gPage && gPage->runner) {
    Scene* scene = gPage->runner->scenes().current();
    j["frameMs"] = gPage->frames->averageFrameMs();
    j["width"] = gPage->frames->window().pixelWidth();
    j["height"] = gPage->frames->window().pixelHeight();
    const Input& input = gPage->runner->input();
    j["pointer"] = {{"held", input.pointerHeld()}, {"knob", {input.knob().x, input.knob().y}}};
    if (scene) j["state"] = dumpState(*scene, gPage->runner->time());
  }
  const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
  return out;
}

extern "C" EMSCRIPTEN_KEEPALIVE void heist_free(char* text) { std::free(text); }

int main() {
  using namespace heist;
  RunOptions options;
  options.content = "/content";
  options.save = "/island-heist/progress";  // names the browser's store in messages
  options.autoplay = heist_flag("autoplay") != 0;
  options.debug = heist_flag("debug") != 0;
  // Analytics events go to the console, one JSON line each.
  setenv("HEIST_EVENTS", "/dev/stdout", 0);
  static Page page;
  gPage = &page;
  try {
    page.frames = std::make_unique<BrowserFrames>();
    page.runner = std::make_unique<Runner>(options, std::cout, std::cerr);
    page.runner->prepare(*page.frames);
  } catch (const std::exception& e) {
    fail(e.what());
    return 1;
  }
  heist_page_started();
  // Paced by the browser's animation frames; main returns and the page lives on.
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}

#endif  // __EMSCRIPTEN__
