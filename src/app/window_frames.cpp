#include "app/window_frames.h"

#include "app/options.h"
#include "platform/audio/audio.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/time/game_time.h"

namespace heist {

WindowFrames::WindowFrames(const RunOptions& options, bool offscreen)
    : offscreen_(offscreen),
      stopAfterShot_(offscreen && !options.seconds && !options.frames),
      shotFile_(options.screenshot),
      shotAt_(options.screenshotAt.value_or(0.0)) {
  WindowOptions w;
  w.offscreen = offscreen;
  w.gles = options.gles;
  window_ = std::make_unique<Window>(w);
}

WindowFrames::~WindowFrames() = default;

void WindowFrames::open(Services& services) {
  services_ = &services;
  services.headless = false;
  if (services.audio == nullptr) {
    // No sound device (or an offscreen run): the game plays on in silence.
    Audio::Options a;
    a.openDevice = !offscreen_;
    audio_ = std::make_unique<Audio>(a);
    services.audio = audio_.get();
  }
}

std::optional<float> WindowFrames::nextFrame() {
  if (stopAfterShot_ && taken_) return std::nullopt;
  if (offscreen_) {
    if (services_ && services_->time) services_->time->realTime += HeadlessFrames::kFrameSeconds;
    return HeadlessFrames::kFrameSeconds;
  }
  if (!window_->pollEvents(services_ && services_->scenes ? services_->scenes->current() : nullptr, *services_))
    return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  float seconds = HeadlessFrames::kFrameSeconds;
  if (!first_) seconds = std::chrono::duration<float>(now - last_).count();
  first_ = false;
  last_ = now;
  if (services_ && services_->time) services_->time->realTime += seconds;
  return seconds;
}

void WindowFrames::readDevices(Input& input) { window_->feedInput(input); }

void WindowFrames::present(Scene& scene) {
  const bool shotDue = shotFile_ && !taken_ && scene.time().time + 1e-9 >= shotAt_;
  if (offscreen_) {
    // Nobody looks at an offscreen run: only the picture's frame is drawn.
    if (!shotDue) return;
    window_->pollEvents(&scene, *services_);
  }
  window_->drawFrame(scene, *services_);
  // The picture of the first frame that reaches the asked-for game time.
  if (shotDue) {
    std::string err = window_->screenshot(*shotFile_);
    if (!err.empty()) throw UsageError("--screenshot: " + err);
    taken_ = true;
  }
}

}  // namespace heist
