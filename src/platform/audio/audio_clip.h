// A sound: mono samples at a sample rate, loaded from a 16-bit PCM WAV file of content/sounds/ and named
// after the file ("hit1" for hit1.wav). Clips are immutable and shared; the process-wide AudioClips library
// loads each one once, on first use.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/fields.h"

namespace heist {

class AudioClip {
 public:
  AudioClip(std::string name, int sampleRate, std::vector<float> samples);
  // Reads a RIFF/WAVE file of 8- or 16-bit PCM, mono or stereo (mixed down). Throws std::runtime_error
  // naming the file and what is wrong with it.
  static AudioClip fromWav(const std::filesystem::path& file, std::string name);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  size_t frames() const { return samples_.size(); }
  float length() const { return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_); }  // seconds
  const std::vector<float>& samples() const { return samples_; }                                          // -1 to 1

 private:
  std::string name_;
  int sampleRate_;
  std::vector<float> samples_;
};

using ClipRef = std::shared_ptr<const AudioClip>;

// Every clip the program knows, by name: the WAV files of one folder (content/sounds/ of the source tree
// unless set), plus clips added in code (tests). One per process.
class AudioClips {
 public:
  static AudioClips& library();

  void setDirectory(std::filesystem::path folder);
  const std::filesystem::path& directory() const { return folder_; }
  // The clip of that name, loaded on first use; none when the folder has no such file. A file that is
  // there but broken throws std::runtime_error naming it.
  ClipRef find(std::string_view name);
  // Adds (or replaces) a clip under its name.
  void add(ClipRef clip);
  // The names on offer: the folder's WAV files and the added clips, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path folder_;
  std::map<std::string, ClipRef, std::less<>> clips_;
  std::map<std::string, ClipRef, std::less<>> added_;  // added in code: kept when the folder changes
};

// Named in scene files: "hit1". An unknown name is a load error at the value's path that lists the names
// on offer.
template <>
struct FieldCodec<ClipRef> {
  static std::string typeName() { return "sound (a name from content/sounds)"; }
  static void read(ClipRef& out, const Json& v, LoadContext& ctx);
  static Json write(const ClipRef& v);
};

}  // namespace heist
