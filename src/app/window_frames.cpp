#include "app/window_frames.h"

#include "app/options.h"
#include "app/recorder.h"
#include "platform/ads/simulated_ads_sdk.h"
#include "platform/audio/audio.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "platform/tools/tools_panel.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_system.h"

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

void WindowFrames::attachRecorder(Recorder& recorder, std::function<std::string()> save) {
  recorder_ = &recorder;
  saveRecording_ = std::move(save);
}

void WindowFrames::recordDevices() {
  if (ToolsPanel* tools = window_->tools()) {
    tools->saveRecording = saveRecording_;
    tools->deleteSave = [this] { deleteSaveDue_ = true; };
  }

  // A click on a button, or on the close control of an ad, acts at once, as the window reads it: the
  // recording keeps what it did (the button's path, the ad closed), not where the click was.
  auto click = window_->pointer().clickButton;
  window_->pointer().clickButton = [this, click](Vec2 p) {
    Scene* scene = services_ && services_->scenes ? services_->scenes->current() : nullptr;
    auto* ads = services_ ? dynamic_cast<SimulatedAdsSdk*>(services_->ads) : nullptr;
    const bool adUp = ads && !ads->interstitialOnScreen().empty();
    UIButton* button = nullptr;
    std::string path;
    int clicks = 0;
    if (!adUp && scene)
      if (UISystem* ui = UISystem::of(*scene); ui && (button = ui->buttonAt(p))) {
        path = button->object().path();
        clicks = button->clicks();
      }
    if (click) click(p);
    RecordedEvent e;
    if (adUp && ads->interstitialOnScreen().empty()) {
      e.kind = RecordedEvent::Kind::CloseAd;
      recorder_->beforeFrame(e);
    } else if (button && button->clicks() > clicks) {
      e.kind = RecordedEvent::Kind::Click;
      e.target = path;
      recorder_->beforeFrame(e);
    }
  };
}

void WindowFrames::open(Services& services) {
  services_ = &services;
  if (recorder_ && !offscreen_) recordDevices();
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
  if (deleteSaveDue_) {
    // The tools panel's Delete Save, between the frame it was pressed in and the next.
    deleteSaveDue_ = false;
    if (services_ && services_->store) services_->store->deleteAll();
    RecordedEvent e;
    e.kind = RecordedEvent::Kind::DeleteSave;
    if (recorder_) recorder_->beforeFrame(e);
  }
  if (!window_->pollEvents(services_ && services_->scenes ? services_->scenes->current() : nullptr, *services_))
    return std::nullopt;
  if (recorder_) {
    const Vec2 screen(window_->pixelWidth(), window_->pixelHeight());
    if (screen != screen_) {
      screen_ = screen;
      RecordedEvent e;
      e.kind = RecordedEvent::Kind::Screen;
      e.at = screen;
      recorder_->beforeFrame(e);
    }
  }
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
