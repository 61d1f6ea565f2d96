// Frames from the game's window: paced by the display, fed by touch and mouse, drawn with OpenGL; or, with
// no display (or --headless with --screenshot), drawn offscreen at 1/60 s a frame for pictures. Takes the
// --screenshot picture at the --at game time. Owned by runGame.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/frame_source.h"
#include "platform/window/window.h"

namespace heist {

class Audio;

class WindowFrames final : public FrameSource {
 public:
  // Opens the window (or the offscreen one). Throws std::runtime_error when no GL window can be had.
  WindowFrames(const RunOptions& options, bool offscreen);
  ~WindowFrames() override;

  bool headless() const override { return false; }
  bool gameTimed() const override { return offscreen_; }
  void open(Services& services) override;
  std::optional<float> nextFrame() override;
  void readDevices(Input& input) override;
  void present(Scene& scene) override;
  void attachRecorder(Recorder& recorder, std::function<std::string()> save) override;

  Window& window() { return *window_; }
  bool screenshotTaken() const { return taken_; }

 private:
  std::unique_ptr<Window> window_;
  std::unique_ptr<Audio> audio_;  // made here when the run has none
  Services* services_ = nullptr;
  bool offscreen_;
  bool stopAfterShot_;  // offscreen with no other limit: the picture is the run's purpose
  std::optional<std::filesystem::path> shotFile_;
  double shotAt_ = 0.0;
  bool taken_ = false;
  std::chrono::steady_clock::time_point last_;
  bool first_ = true;

  // Recording: what the window does before a frame that Input never sees.
  void recordDevices();
  Recorder* recorder_ = nullptr;
  std::function<std::string()> saveRecording_;
  bool deleteSaveDue_ = false;
  Vec2 screen_{0.0f};
};

}  // namespace heist
