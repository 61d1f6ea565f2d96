// Frames in a browser page: paced by the page's animation frames (emscripten's main loop calls the runner
// once each), fed by the canvas's touches and mouse, drawn with WebGL 2, with the sound pumped after the
// drawing. Owned by the page's main (web_main.cpp).
#pragma once

#include <algorithm>
#include <memory>
#include <optional>

#include "app/frame_source.h"
#include "platform/window/browser_window.h"

namespace heist {

class BrowserFrames final : public FrameSource {
 public:
  bool headless() const override { return false; }
  void open(Services& services) override;
  std::optional<float> nextFrame() override;
  void readDevices(Input& input) override;
  void present(Scene& scene) override;

  BrowserWindow& window() { return *window_; }
  // The game's own work per frame (the runner's step, drawing included), milliseconds, over the last frames.
  double averageFrameMs() const { return frameMs_; }
  void measured(double ms) {
    frameMs_ = frames_ == 0 ? ms : frameMs_ + (ms - frameMs_) / std::min(frames_ + 1, 120);
    ++frames_;
  }

 private:
  std::unique_ptr<BrowserWindow> window_;
  Services* services_ = nullptr;
  double last_ = 0.0;
  bool first_ = true;
  float seconds_ = 0.0f;
  double frameMs_ = 0.0;
  int frames_ = 0;
};

}  // namespace heist
