// The built-in player that --autoplay turns on: it plays through Input as a finger would, so a headless run
// can play whole rounds. The runner owns it and calls it every frame; this default plays nothing.
#pragma once

#include <iosfwd>
#include <memory>

namespace heist {

class Scene;
class Input;
struct GameTime;
struct Services;

class Autoplay {
 public:
  virtual ~Autoplay() = default;
  // Before the frame's input is read (after the devices and the input script): may press, drag the knob
  // and tap, through `input`.
  virtual void beforeFrame(Scene& scene, Input& input, const GameTime& time) {}
  // After the frame: may look at what happened and report it (one line per round).
  virtual void afterFrame(Scene& scene, const GameTime& time) {}
};

// The player --autoplay uses. `report` is where it writes what it tells the person watching.
std::unique_ptr<Autoplay> makeAutoplay(Services& services, std::ostream& report);

}  // namespace heist
