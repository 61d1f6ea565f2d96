// The sound output in the browser: the game's mixer played through Web Audio. Browsers let a page start
// sound only after the player touches it, so the page makes the AudioContext at the first touch
// (web/page.js); until then the mixer runs on and its samples are dropped, so a sound started earlier ends
// on time. Each frame, pumpBrowserAudio mixes enough to stay a little ahead of the context's clock.
// The browser build only (the web preset); empty in the desktop build.
// The JavaScript in EM_JS and EM_ASM is not C++, and the formatter would break it (`!==`), so it stays as written.
// clang-format off
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/browser_audio.h"
#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"

// Seconds of sound queued ahead of what is playing, or -1 while the page has no running AudioContext.
EM_JS(double, heist_audio_ahead, (), {
  var a = Module.heistAudio;
  if (!a || !a.context || a.context.state !== "running") return -1;
  if (a.next < a.context.currentTime) a.next = a.context.currentTime + 0.02;
  return a.next - a.context.currentTime;
});

// Plays `frames` interleaved stereo float frames at `rate` after what is queued.
EM_JS(void, heist_audio_queue, (const float* samples, int frames, int rate), {
  var a = Module.heistAudio;
  var buffer = a.context.createBuffer(2, frames, rate);
  var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
  var base = samples >> 2;
  for (var i = 0; i < frames; i++) {
    left[i] = HEAPF32[base + 2 * i];
    right[i] = HEAPF32[base + 2 * i + 1];
  }
  var node = a.context.createBufferSource();
  node.buffer = buffer;
  node.connect(a.context.destination);
  node.start(a.next);
  a.next += frames / rate;
});

namespace heist {

Audio::Audio() : Audio(Options{}) {}

Audio::Audio(const Options& options) {
  log_.reserve(2 * kLogKept);  // the log's whole room, once: a play in the middle of a round allocates nothing
  mixer_ = std::make_unique<Mixer>(options.sampleRate, 2);
  if (!options.openDevice) {
    silentReason_ = "sound switched off";
    return;
  }
  device_ = 1;  // the page's Web Audio output, heard from the first touch on
}

Audio::~Audio() = default;

void Audio::callback(void*, uint8_t*, int) {}
void Audio::lock() const {}
void Audio::unlock() const {}

uint32_t Audio::play(const ClipRef& clip, float volume, bool loop, double gameTime, SourceName source) {
  if (!clip) return 0;
  log(clip, gameTime, std::move(source));
  if (device_ == 0) return 0;
  return mixer_->start(clip, volume, loop);
}

void Audio::stop(uint32_t voice) {
  if (voice != 0 && device_ != 0) mixer_->stop(voice);
}

void Audio::setVolume(uint32_t voice, float volume) {
  if (voice != 0 && device_ != 0) mixer_->setVolume(voice, volume);
}

void Audio::setMasterVolume(float volume) { mixer_->masterVolume = volume; }

nlohmann::json Audio::stateJson() const {
  nlohmann::json plays = nlohmann::json::array();
  for (const PlayRecord& r : log_) plays.push_back({{"clip", std::string(r.clip)}, {"source", std::string(r.source)}, {"time", r.time}});
  return {{"device", hasDevice()}, {"silentReason", silentReason_}, {"plays", plays}};
}

void pumpBrowserAudio(Audio& audio, float frameSeconds) {
  if (!audio.hasDevice()) return;
  Mixer& mixer = audio.mixer();
  const int rate = mixer.sampleRate();
  static std::vector<float> scratch;
  const double ahead = heist_audio_ahead();
  // Silent until the first touch: the frame's worth is mixed and dropped.
  // Slow frames (a weak phone, a busy page) need more queued, or the sound breaks between them.
  const double lead = std::clamp(1.5 * frameSeconds, kBrowserAudioLead, kBrowserAudioMaxLead);
  const double wanted = ahead < 0 ? frameSeconds : lead - ahead;
  const int frames = static_cast<int>(wanted * rate);
  if (frames <= 0) return;
  scratch.resize(static_cast<size_t>(frames) * 2);
  mixer.mix(scratch.data(), frames);
  if (ahead >= 0) heist_audio_queue(scratch.data(), frames, rate);
}

}  // namespace heist

#endif  // __EMSCRIPTEN__
