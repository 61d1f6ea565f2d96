// The sound output: the SDL2 audio device when one opens, silence otherwise (no device, or none wanted);
// either way the game runs the same. Keeps a log of every sound started, with the game time, for tests and
// the state dump. One per process (Services::audio), outliving scene loads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/audio_clip.h"

namespace heist {

class Mixer;

// The path of a sounding object, made once by its source and shared by every play it logs.
using SourceName = std::shared_ptr<const std::string>;

struct PlayRecord {
  std::string_view clip;    // the clip's name
  std::string_view source;  // the path of the sounding object
  double time;              // game seconds
  // What the two texts point into, held as long as the record is (no text is copied for a play).
  ClipRef heldClip;
  SourceName heldSource;
};

class Audio {
 public:
  struct Options {
    bool openDevice = true;  // false: silent from the start (tests, --mute)
    int sampleRate = 44100;
    int bufferFrames = 1024;
  };
  Audio();
  explicit Audio(const Options& options);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // A device is open and sounds are heard (SDL_AUDIODRIVER=dummy opens one that consumes silently).
  bool hasDevice() const { return device_ != 0; }
  // Why there is no device ("" when there is one).
  const std::string& silentReason() const { return silentReason_; }

  // Starts a voice; returns its id (0 when nothing plays: no clip). Logged either way, device or not.
  uint32_t play(const ClipRef& clip, float volume, bool loop, double gameTime, SourceName source);
  uint32_t play(const ClipRef& clip, float volume, bool loop, double gameTime, std::string source) {
    return play(clip, volume, loop, gameTime, std::make_shared<const std::string>(std::move(source)));
  }
  void stop(uint32_t voice);
  void setVolume(uint32_t voice, float volume);
  void setMasterVolume(float volume);

  // The latest plays, oldest first: the last kLogKept at least (a long session keeps a window, never every
  // play of hours of impacts). playsLogged() counts them all.
  static constexpr size_t kLogKept = 4096;
  const std::vector<PlayRecord>& playLog() const { return log_; }
  uint64_t playsLogged() const { return logged_; }
  void clearLog() { log_.clear(); }
  // {"device": bool, "silentReason": ..., "plays": [{"clip", "source", "time"}...]}
  nlohmann::json stateJson() const;

  // The mixer, for tests that mix by hand (call only while no device is open).
  Mixer& mixer() { return *mixer_; }

 private:
  static void callback(void* self, uint8_t* stream, int bytes);
  void log(const ClipRef& clip, double gameTime, SourceName source);
  void lock() const;
  void unlock() const;
  std::unique_ptr<Mixer> mixer_;
  uint32_t device_ = 0;
  bool sdlStarted_ = false;
  std::string silentReason_;
  std::vector<PlayRecord> log_;
  uint64_t logged_ = 0;
};

}  // namespace heist
