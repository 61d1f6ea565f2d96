// Whether a sound device can be there before SDL is asked to open one: SDL's ALSA back end prints a page of
// library errors when there is none (a server, a container, CI), so where nothing could play the game is
// silent without asking. Read from the environment and the device folder; owned by nobody.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace heist {

struct SoundDeviceProbe {
  std::optional<std::string> audioDriver;  // SDL_AUDIODRIVER: the person chose a driver; it is asked
  std::optional<std::string> pulseServer;  // PULSE_SERVER
  std::optional<std::string> runtimeDir;   // XDG_RUNTIME_DIR: where a sound server's socket lives
  std::filesystem::path deviceFolder = "/dev/snd";

  static SoundDeviceProbe fromEnvironment();
};

// "" when a device may be there; otherwise why none can be ("no sound device: ...").
std::string whyNoSoundDevice(const SoundDeviceProbe& probe);

}  // namespace heist
