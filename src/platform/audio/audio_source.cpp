/*
 * Starts and stops a voice of the Audio service for a scene object, while keeping its own record
 * of playing in game time. Attaching or activating the object may start the clip; detaching,
 * deactivating or changing the clip stops it. Both play() and setClip() go through stop() first,
 * so the source never holds two voices.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(AudioSource) { return AudioSource::describeType(); }

TypeInfo AudioSource::describeType() {
  return std::move(describe<AudioSource>("AudioSource")
                       .field("clip", &AudioSource::clip_)
                       .field("volume", &AudioSource::volume)
                       .range(0, 1)
                       .unit("share of full")
                       .field("loop", &AudioSource::loop)
                       .field("playOnAwake", &AudioSource::playOnAwake));
}

double AudioSource::now() const { return scene().time().time; }

namespace {

// Whether `path` is the object's path (its ancestors' names and its own, joined by "/"), read off the
// hierarchy without building the text.
bool isPathOf(std::string_view path, const GameObject& object) {
  // Matches from the tail: for "A/B", B leaves 2, the slash 1, and A 0. Both path and ancestors
  // must run out together.
  std::size_t end = path.size();
  for (const GameObject* o = &object; o; o = o->parent()) {
    const std::string& name = o->name();
    if (end < name.size() || path.compare(end - name.size(), name.size(), name) != 0) return false;
    end -= name.size();
    if (o->parent()) {
      if (end == 0 || path[end - 1] != '/') return false;
      --end;
    }
  }
  return end == 0;
}

}  // namespace

const SourceName& AudioSource::sourceName() {
  // Renaming or moving the object or an ancestor fails the match, and a new string is made;
  // holders of the old one keep it unchanged.
  if (!sourceName_ || !isPathOf(*sourceName_, object()))
    sourceName_ = std::make_shared<const std::string>(object().path());
  return sourceName_;
}

void AudioSource::setClip(ClipRef clip) {
  if (clip == clip_) return;
  stop();
  clip_ = std::move(clip);
}

void AudioSource::play() {
  stop();
  if (!clip_) return;
  playing_ = true;
  start_ = now();
  ++plays_;
  // The state above is set even without an Audio service, so isPlaying() does not depend on one.
  if (Audio* audio = scene().services().audio) voice_ = audio->play(clip_, volume, loop, start_, sourceName());
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  if (Audio* audio = scene().services().audio) audio->stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  // A clip of 0.5 s started at 10 reads as over from 10.5, though playing_ stays true until
  // stop().
  return playing_ && clip_ && (loop || now() - start_ < static_cast<double>(clip_->length()));
}

void AudioSource::onAttach() {
  if (!object().isTemplate()) sourceName();  // made with the object, not at its first sound
  if (playOnAwake && object().activeInHierarchy() && !object().isTemplate()) play();
}

void AudioSource::onDetach() { stop(); }

void AudioSource::onActiveChanged(bool activeInHierarchy) {
  if (!activeInHierarchy)
    stop();
  else if (playOnAwake && !object().isTemplate())
    play();
}

}  // namespace heist
