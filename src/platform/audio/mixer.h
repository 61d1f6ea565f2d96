// Mixes the sounds under way into interleaved float frames for the output device. Owned by the Audio
// service; the device's thread calls mix() while holding the device lock, the game's thread the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace heist {

class Mixer {
 public:
  Mixer(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // A new voice playing `clip` from its start; returns its id (never 0).
  uint32_t start(ClipRef clip, float volume, bool loop);
  void stop(uint32_t voice);
  void stopAll();
  void setVolume(uint32_t voice, float volume);
  bool playing(uint32_t voice) const;
  size_t voices() const { return voices_.size(); }
  float masterVolume = 1.0f;

  // Writes `frames` frames of `channels` samples each: every voice added up (resampled to the output
  // rate, linearly), times its volume and the master volume, clamped to -1..1. Voices that reach their
  // end are dropped; loops wrap.
  void mix(float* out, int frames);

 private:
  struct Voice {
    uint32_t id;
    ClipRef clip;
    double position;  // in clip frames
    float volume;
    bool loop;
  };
  int sampleRate_;
  int channels_;
  std::vector<Voice> voices_;
  uint32_t next_ = 1;
};

}  // namespace heist
