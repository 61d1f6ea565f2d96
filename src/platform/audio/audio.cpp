/*
 * Plays clips through an SDL output device fed by a mixer, or runs silent and keeps the reason as
 * text. Calls that start, stop or adjust voices change the mixer under the device lock, because
 * SDL's audio thread pulls samples from that same mixer through the callback. A play is logged
 * before the device is considered, so the log fills in silent runs too.
 */
#include "platform/audio/audio.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "platform/audio/mixer.h"
#include "platform/audio/sound_device.h"

namespace heist {

Audio::Audio() : Audio(Options{}) {}

Audio::Audio(const Options& options) {
  log_.reserve(2 * kLogKept);  // the log's whole room, once: a play in the middle of a round allocates nothing
  // Made before the early returns, so mixer() and setMasterVolume() have a mixer even when silent.
  mixer_ = std::make_unique<Mixer>(options.sampleRate, 2);
  if (!options.openDevice) {
    silentReason_ = "sound switched off";
    return;
  }
  if (std::string why = whyNoSoundDevice(SoundDeviceProbe::fromEnvironment()); !why.empty()) {
    silentReason_ = std::move(why);
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    silentReason_ = std::string("no audio system: ") + SDL_GetError();
    return;
  }
  sdlStarted_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = options.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(options.bufferFrames);
  want.callback = &Audio::callback;
  want.userdata = this;
  // Format and channels are fixed (SDL converts for the hardware); the rate may be the device's own.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    silentReason_ = std::string("no audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlStarted_ = false;
    return;
  }
  // Rebuilt at the rate the device granted. SDL opens devices paused, so the callback cannot be
  // using the old mixer; this must stay ahead of the unpause.
  mixer_ = std::make_unique<Mixer>(have.freq, 2);
  SDL_PauseAudioDevice(device_, 0);
}

Audio::~Audio() {
  // Closing ends the callbacks before mixer_ is destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// On SDL's audio thread, with the device locked.
void Audio::callback(void* self, uint8_t* stream, int bytes) {
  auto* audio = static_cast<Audio*>(self);
  // A stereo float frame takes 8 bytes, so 8192 bytes ask for 1024 frames.
  audio->mixer_->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void Audio::lock() const {
  if (device_ != 0) SDL_LockAudioDevice(device_);
}

void Audio::unlock() const {
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

uint32_t Audio::play(const ClipRef& clip, float volume, bool loop, double gameTime, SourceName source) {
  if (!clip) return 0;
  log(clip, gameTime, std::move(source));
  // Silent: nothing would ever mix the voice away, so none is kept.
  if (device_ == 0) return 0;
  lock();
  uint32_t id = mixer_->start(clip, volume, loop);
  unlock();
  return id;
}

void Audio::stop(uint32_t voice) {
  // Voice 0 is play()'s answer when nothing started, so callers may pass it back unchecked.
  if (voice == 0 || device_ == 0) return;
  lock();
  mixer_->stop(voice);
  unlock();
}

void Audio::setVolume(uint32_t voice, float volume) {
  if (voice == 0 || device_ == 0) return;
  lock();
  mixer_->setVolume(voice, volume);
  unlock();
}

void Audio::setMasterVolume(float volume) {
  lock();
  mixer_->masterVolume = volume;
  unlock();
}

nlohmann::json Audio::stateJson() const {
  nlohmann::json plays = nlohmann::json::array();
  for (const PlayRecord& r : log_)
    plays.push_back({{"clip", std::string(r.clip)}, {"source", std::string(r.source)}, {"time", r.time}});
  return {{"device", hasDevice()}, {"silentReason", silentReason_}, {"plays", plays}};
}

}  // namespace heist
