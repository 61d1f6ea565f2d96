// The recorder of a session: keeps, as the session goes, every frame's length, every write to Input and what
// the window did before a frame (clicks on buttons, closing an ad, the screen's size, keys, the tools), and a
// state hash every few frames; writes all of it as a recording with a copy of the progress it started from.
// Owned by the runner; the window's frame source adds what only it sees.
#pragma once

#include <filesystem>
#include <map>

#include "app/recording.h"
#include "platform/input/input.h"

namespace heist {

struct GameTime;

class Recorder final : public InputObserver {
 public:
  // `start` is the progress before the scene loaded.
  Recorder(RecordingHeader header, SaveEntries start, const GameTime& time);

  // Before the frame: the length its frame source gave it.
  void frameBegins(float seconds);
  // Inside the frame, before the input is read: what the window did before it now carries the frame's number.
  void frameInputBegins();
  // After the frame: what Input is told from now on comes before the next frame.
  void frameEnds() { inFrame_ = false; }
  // What the window did as the next frame begins (it is given that frame's number).
  void beforeFrame(RecordedEvent event);
  // After a frame (frame 0: the start) whose number is a multiple of hashEvery.
  void hash(const StateSnapshot& snapshot, const std::string& hashText);

  // InputObserver: the writes of the devices, the input script and the autoplay.
  void pointerSet(bool held, Vec2 position) override;
  void knobSet(Vec2 offset) override;
  void tapped(const std::string& objectPath) override;
  void keyPressed(const std::string& name) override;

  // The session so far.
  Recording recording() const;
  // Writes the recording to `file` (through a temporary file and a rename) and the starting progress, when
  // there was any, to its copy beside it. Throws std::runtime_error naming the file that could not be written.
  void write(const std::filesystem::path& file) const;

  const RecordingHeader& header() const { return header_; }
  void setScene(std::string name) { header_.scene = std::move(name); }
  void setUserSettings(bool given) { header_.userSettings = given; }
  uint64_t hashEvery() const { return header_.hashEvery; }

 private:
  void add(RecordedEvent e);

  RecordingHeader header_;
  SaveEntries start_;
  const GameTime& time_;
  std::vector<float> frameSeconds_;
  std::vector<RecordedEvent> events_, pending_;
  std::vector<RecordedHash> hashes_;
  // The state at the last hash, for the changes the next one keeps.
  std::map<std::string, ObjectState> last_;
  std::optional<SaveEntries> lastSave_;
  bool inFrame_ = false;  // between a frame's input and its end (else: before the next frame)
};

}  // namespace heist
