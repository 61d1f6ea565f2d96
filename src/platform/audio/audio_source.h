// Plays one clip at a time on its object: the jump sound, the impact sounds. On the sounding object.
// Whether it plays is measured in game time (true for the clip's length after play(), or until stop()),
// so a headless run with no sound device behaves exactly like one with a device.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/component.h"

namespace heist {

class AudioSource : public Component {
  HEIST_COMPONENT(AudioSource)
 public:
  float volume = 1.0f;       // 0 to 1
  bool loop = false;         // repeats until stopped
  bool playOnAwake = false;  // plays when the scene starts, and each time its object becomes active

  const ClipRef& clip() const { return clip_; }
  // Gives the source another clip; a sound under way stops.
  void setClip(ClipRef clip);
  // Starts the clip from its beginning (a sound under way stops first). With no clip nothing plays.
  void play();
  void stop();
  bool isPlaying() const;
  double startedAt() const { return start_; }  // game seconds of the latest play()
  uint32_t plays() const { return plays_; }

  void onAttach() override;
  void onDetach() override;
  // Deactivating the object stops its sound; activating it plays a playOnAwake source.
  void onActiveChanged(bool activeInHierarchy) override;

  static TypeInfo describeType();

 private:
  double now() const;
  // The object's path for the play log: made once and kept while the object keeps its name and place.
  const SourceName& sourceName();
  ClipRef clip_;
  SourceName sourceName_;
  bool playing_ = false;
  double start_ = 0.0;
  uint32_t voice_ = 0;
  uint32_t plays_ = 0;
};

}  // namespace heist
