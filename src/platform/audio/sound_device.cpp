/*
 * Guesses from environment variables and files, without opening a device, whether sound could
 * play. The probe is filled first and then judged, so a caller can also set its fields by hand.
 * The first sign of a device ends the search.
 */
#include "platform/audio/sound_device.h"

#include <cstdlib>
#include <system_error>

namespace heist {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset.
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

bool present(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

}  // namespace

SoundDeviceProbe SoundDeviceProbe::fromEnvironment() {
  SoundDeviceProbe p;
  p.audioDriver = env("SDL_AUDIODRIVER");
  p.pulseServer = env("PULSE_SERVER");
  p.runtimeDir = env("XDG_RUNTIME_DIR");
  return p;
}

std::string whyNoSoundDevice(const SoundDeviceProbe& probe) {
  // Being set is enough; the values are not checked.
  if (probe.audioDriver || probe.pulseServer) return "";
  if (probe.runtimeDir) {
    const std::filesystem::path run(*probe.runtimeDir);
    if (present(run / "pulse" / "native") || present(run / "pipewire-0")) return "";
  }
  // A sound card shows as playback devices (pcmC0D0p, ...) in the device folder.
  std::error_code ec;
  // A folder that cannot be opened skips the loop and ends in the reason below.
  for (std::filesystem::directory_iterator it(probe.deviceFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The final 'p' matters: pcmC0D0c is a capture device and does not count.
    if (name.rfind("pcm", 0) == 0 && !name.empty() && name.back() == 'p') return "";
  }
  return "no sound device: no sound server and no playback device in " + probe.deviceFolder.string();
}

}  // namespace heist
