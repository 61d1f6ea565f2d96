// The browser's sound pump: the frame source calls it once a frame to keep Web Audio fed from the mixer.
#pragma once

namespace heist {

class Audio;

// How far ahead of the speaker the game's sound is mixed, seconds: above a frame at 30 frames a second, so
// a slow frame does not break the sound, and short enough that a hit is heard with it.
inline constexpr double kBrowserAudioLead = 0.08;
// At most this far ahead however slow the frames: a sound the game stops is heard to stop within it.
inline constexpr double kBrowserAudioMaxLead = 0.25;

void pumpBrowserAudio(Audio& audio, float frameSeconds);

}  // namespace heist
