// A recording of a played session: where it started (seed, content digest, scene, the starting progress),
// the length of every frame, what the finger, the mouse, the keys and the tools did frame by frame (the input
// script's events, each with the frame it reached), and the state hash every few frames with the objects
// that changed since the hash before. Written by the recorder, read by "heist replay". Plain values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state_hash.h"
#include "platform/scene/math.h"

namespace heist {

struct RecordedEvent {
  enum class Kind {
    // Within the frame, before any hook, as the input script's events: written to Input.
    Pointer,  // the primary pointer pressed (or moved while pressed) or lifted, at a screen point
    Knob,     // the joystick knob's offset
    Tap,      // a tap on an object, by path
    // As the frame begins, before its time moves (the window reads its devices then).
    Click,       // an interface button clicked, by its object's path
    CloseAd,     // the player closed the interstitial on screen
    Screen,      // the screen's size in pixels (the window was opened or resized)
    Key,         // a key went down (the robber jumps on Space), by its name
    DeleteSave,  // the tools panel's Delete Save
  };
  uint64_t frame = 0;  // the frame it reached (the first frame is 1)
  double t = 0.0;      // that frame's game time
  Kind kind = Kind::Pointer;
  bool down = false;   // Pointer, Key
  Vec2 at{0.0f};       // Pointer: screen pixels, origin top left; Screen: width and height
  Vec2 knob{0.0f};     // Knob: user-interface units
  std::string target;  // Tap, Click: the object's path; Key: the key's name
  bool beforeFrame() const { return kind >= Kind::Click; }
};

// One state hash, with what changed since the one before (everything, for the first).
struct RecordedHash {
  uint64_t frame = 0;
  std::string hash;
  std::string scene;
  std::vector<ObjectState> changed;  // objects new or different since the hash before
  std::vector<std::string> gone;     // keys of objects there at the hash before and not now
  std::optional<SaveEntries> save;   // the whole progress, when it changed since the hash before
};

struct RecordingHeader {
  int version = 1;
  uint64_t seed = 0;
  std::string content;                   // the content digest
  std::string scene;                     // the scene's name when the session started
  std::optional<std::string> sceneFile;  // relative to the content folder, or absolute; none: build index 0
  std::string save;                      // the digest of the progress the session started from
  std::optional<std::string> saveCopy;   // its copy, a file beside the recording; none when it was empty
  uint64_t hashEvery = 60;
  int64_t wallClockStart = 0;  // milliseconds since 1970 when the session started
  std::string network;         // the network's reachability as the session saw it
  bool userSettings = false;   // a user's settings file overrode the content's settings
  std::string source;          // "window" or "headless"
};

struct Recording {
  RecordingHeader header;
  std::vector<float> frameSeconds;  // the game seconds each frame covered, frame 1 first
  std::vector<RecordedEvent> events;
  std::vector<RecordedHash> hashes;

  nlohmann::ordered_json toJson() const;
  // The JSON laid out for reading and for diffs: the header, then one line per run of frames, event and hash.
  std::string text() const;
  // Reads and checks a recording. A bad one is a LoadError naming the file and the JSON path of the bad value.
  static Recording parse(const nlohmann::json& doc, const std::string& file);
  static Recording readFile(const std::filesystem::path& file);

  // The whole state at a hash, put together from the first hash's objects and the changes after it.
  StateSnapshot stateAt(size_t hashIndex) const;
};

// Where the copy of the starting progress goes for a recording file: "run.json" keeps it in "run.start.db".
std::filesystem::path saveCopyPath(const std::filesystem::path& recordingFile);

}  // namespace heist
