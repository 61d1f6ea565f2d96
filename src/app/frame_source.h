// Where frames come from: headless runs make them as fast as possible, each 1/60 s of game time; the window
// build paces them by the display, feeds the devices' input and draws. The runner drives any of them the same
// way. Owned by whoever runs the game (runGame, a test).
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace heist {

class Input;
class Recorder;
class Scene;
struct Services;
struct RunOptions;

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // No window, no drawing: real time follows game time, so a run repeats exactly.
  virtual bool headless() const = 0;
  // Frames come at game time's pace rather than the clock's (headless runs, offscreen pictures): the wall
  // clock then follows game time too, so waits and ad spacing in seconds mean game seconds.
  virtual bool gameTimed() const { return headless(); }
  // Once the services exist and before the scene loads (the window and its GL context are made here).
  virtual void open(Services& services) {}
  // Waits for the next frame; the game seconds it covers, or nothing once the player has closed the game.
  virtual std::optional<float> nextFrame() = 0;
  // Inside the frame, before the input script and the autoplay: what the devices did since the last frame.
  virtual void readDevices(Input& input) {}
  // At the end of the frame: draws it.
  virtual void present(Scene& scene) {}
  // Whether the loop moves real time by each frame's game time; else the frame source moves it by the frame's
  // whole length (a window: the wall's seconds, even past the cap on a frame's game time).
  virtual bool realTimeFollowsGameTime() const { return headless(); }
  // The session's recorder (before open): what the frame source alone sees goes into it; `save` writes the
  // recording so far and says where, for the tools panel.
  virtual void attachRecorder(Recorder& recorder, std::function<std::string()> save) {}
};

class HeadlessFrames final : public FrameSource {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;
  bool headless() const override { return true; }
  std::optional<float> nextFrame() override { return kFrameSeconds; }
};

// A display is there to draw on ($DISPLAY or $WAYLAND_DISPLAY is set).
bool haveDisplay();

// The frame source the options and the machine call for. A window is wanted when there is a display and no
// --headless; until the window build exists such a run goes headless, saying so once on `err`.
std::unique_ptr<FrameSource> makeFrameSource(const RunOptions& options, std::ostream& err);

}  // namespace heist
