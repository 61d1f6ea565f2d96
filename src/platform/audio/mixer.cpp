/*
 * Keeps a list of voices, each with its own position in its clip, and adds them into the output
 * buffer. Positions carry over between mix() calls, so a sound continues across buffers of any
 * length. Finished voices leave at the end of a mix, and stopping an id no longer held does
 * nothing.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace heist {

uint32_t Mixer::start(ClipRef clip, float volume, bool loop) {
  // Refusing empty clips also keeps the length in mix() above 0, which its fmod and indexing need.
  if (!clip || clip->frames() == 0) return 0;
  uint32_t id = next_++;
  // Id 0 means no voice, so it is skipped when the counter wraps.
  if (next_ == 0) next_ = 1;
  voices_.push_back({id, std::move(clip), 0.0, volume, loop});
  return id;
}

void Mixer::stop(uint32_t voice) {
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::stopAll() { voices_.clear(); }

void Mixer::setVolume(uint32_t voice, float volume) {
  for (Voice& v : voices_)
    if (v.id == voice) v.volume = volume;
}

bool Mixer::playing(uint32_t voice) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

void Mixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<size_t>(frames) * channels_, 0.0f);
  for (Voice& v : voices_) {
    const std::vector<float>& s = v.clip->samples();
    const double length = static_cast<double>(s.size());
    // Clip frames per output frame: a 22050 Hz clip at 44100 Hz output moves 0.5 a frame.
    const double step = static_cast<double>(v.clip->sampleRate()) / sampleRate_;
    const float gain = v.volume * masterVolume;
    for (int f = 0; f < frames; ++f) {
      if (v.position >= length) {
        if (!v.loop) break;
        // Keeps the overshoot, so the loop stays in step: 100.5 in a clip of 100 frames goes on at
        // 0.5.
        v.position = std::fmod(v.position, length);
      }
      size_t i = static_cast<size_t>(v.position);
      float frac = static_cast<float>(v.position - static_cast<double>(i));
      // The last frame blends into the first when looping, otherwise into itself, so no read
      // passes the end.
      size_t j = i + 1 < s.size() ? i + 1 : (v.loop ? 0 : i);
      float x = (s[i] + (s[j] - s[i]) * frac) * gain;
      for (int c = 0; c < channels_; ++c) out[f * channels_ + c] += x;
      v.position += step;
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->frames()); });
  // Clamped once all voices are in, since a sum may pass 1 and be brought back by a later voice.
  for (size_t i = 0, n = static_cast<size_t>(frames) * channels_; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace heist
