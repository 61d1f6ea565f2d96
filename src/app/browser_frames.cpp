// The browser build only (the web preset); empty in the desktop build.
#ifdef __EMSCRIPTEN__

#include "app/browser_frames.h"

#include <emscripten.h>
#include <ostream>

#include "app/options.h"
#include "platform/audio/browser_audio.h"
#include "platform/scene/services.h"
#include "platform/time/game_time.h"

namespace heist {

void BrowserFrames::open(Services& services) {
  services_ = &services;
  services.headless = false;
  window_ = std::make_unique<BrowserWindow>(services);
}

std::optional<float> BrowserFrames::nextFrame() {
  window_->updateSize();
  const double now = emscripten_get_now() / 1000.0;
  float seconds = HeadlessFrames::kFrameSeconds;
  // Back from a hidden page the gap is not game time: the round resumes where it was left.
  if (window_->hiddenSinceLastFrame()) first_ = true;
  if (!first_) seconds = static_cast<float>(now - last_);
  first_ = false;
  last_ = now;
  if (services_->time) services_->time->realTime += seconds;
  seconds_ = seconds;
  return seconds;
}

void BrowserFrames::readDevices(Input& input) { window_->feedInput(input); }

void BrowserFrames::present(Scene& scene) {
  window_->draw(scene);
  if (services_->audio) pumpBrowserAudio(*services_->audio, seconds_);
}

// The page has no command line and no other frame sources: the runner's own choice is never asked for.
bool haveDisplay() { return true; }

std::unique_ptr<FrameSource> makeFrameSource(const RunOptions&, std::ostream&) {
  return std::make_unique<BrowserFrames>();
}

}  // namespace heist

#endif  // __EMSCRIPTEN__
