// A scripted input timeline: pointer presses and releases, joystick knob positions and taps at given game
// times, read from a JSON file and fed to Input before each frame as a finger would. Owned by the runner
// (or a test); headless runs and tests play the game with it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/math.h"

namespace heist {

class Input;
class Scene;

struct InputEvent {
  enum class Kind { Pointer, Knob, Tap };
  double t = 0.0;  // game seconds
  Kind kind = Kind::Pointer;
  bool down = false;   // Pointer: pressed (true) or released
  bool hasAt = false;  // Pointer: "at" was given
  Vec2 at{0.0f};       // Pointer: screen pixels, origin top left
  Vec2 knob{0.0f};     // Knob: offset from the centre, user-interface units
  std::string target;  // Tap: the object's path or name
};

class InputScript {
 public:
  // Reads and checks a script file. A bad file is a LoadError naming the file and line and column (syntax)
  // or the JSON path of the bad value.
  static InputScript readFile(const std::filesystem::path& file);
  // The same from a parsed document; `file` names it in messages.
  static InputScript parse(const nlohmann::json& doc, const std::string& file);

  // Every tap names an object of `scene` (by path or name, or a template that copies of it are made from). Throws
  // a LoadError naming the file and the tap's JSON path otherwise: a tap on nothing would pass in silence.
  void checkTaps(const Scene& scene) const;

  // Feeds every event due by `time` (the frame's game time) that has not been fed yet, in file order.
  // An event at time t reaches the first frame whose game time is t or later.
  void applyDue(double time, Input& input);

  const std::vector<InputEvent>& events() const { return events_; }
  size_t applied() const { return next_; }

 private:
  std::string file_;
  std::vector<InputEvent> events_;
  size_t next_ = 0;
  Vec2 pointerAt_{0.0f};  // a press or release without "at" stays where the pointer was
};

}  // namespace heist
