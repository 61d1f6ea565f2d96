/*
 * Turns WAV bytes into mono float clips and hands them out by name. A lookup tries the map first,
 * then the folder, and a file found there goes through fromWav and into the map. The scene-file
 * codec uses the same lookup and turns its failures into load errors. Clips added in code sit in
 * both maps, so changing the folder can reset the lookup map to them alone.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/scene/name_list.h"

namespace heist {

namespace fs = std::filesystem;

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)) {
  if (sampleRate_ <= 0) throw std::invalid_argument("clip \"" + name_ + "\": a sample rate is above 0");
}

namespace {

// Built from shifts, so the result is the same on any byte order: 44 AC 00 00 (hex) gives 44100.
// The top byte is widened to unsigned first, since 0x80 or more shifted by 24 would not fit an
// int.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

AudioClip AudioClip::fromWav(const fs::path& file, std::string name) {
  auto bad = [&](const std::string& why) { return std::runtime_error(file.string() + ": " + why); };
  std::ifstream in(file, std::ios::binary);
  if (!in) throw bad("cannot open the file");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test comes first and keeps both compares inside the buffer. Bytes 4 to 7, the RIFF
  // size, are not checked.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw bad("not a RIFF/WAVE file");
  int channels = 0, rate = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  // Chunks: "fmt " describes the samples, "data" holds them; anything else is skipped.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    size_t size = le32(chunk + 4);
    size_t body = at + 8;
    if (body + size > bytes.size()) {
      if (std::memcmp(chunk, "data", 4) == 0)
        size = bytes.size() - body;  // a truncated last chunk: take what is there
      else
        throw bad("chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                  "\" runs past the end of the file");
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The reads below reach 16 bytes into the body: the last, the bit depth, takes body bytes 14
      // and 15.
      if (size < 16) throw bad("the \"fmt \" chunk is too short");
      uint16_t format = le16(chunk + 8);
      if (format != 1) throw bad("sample format " + std::to_string(format) + " is not PCM (1)");
      channels = le16(chunk + 10);
      rate = static_cast<int>(le32(chunk + 12));
      bits = le16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Points into `bytes`, which must stay unchanged until the samples are converted.
      data = bytes.data() + body;
      dataSize = size;
    }
    // Chunks start on even offsets, so an odd size has a pad byte: a body at 20 of size 5 puts the
    // next chunk at 26.
    at = body + size + (size & 1);
  }
  // Checked after the whole walk, so "fmt " and "data" may come in either order.
  if (channels == 0) throw bad("no \"fmt \" chunk");
  if (data == nullptr) throw bad("no \"data\" chunk");
  if (channels < 1 || channels > 2) throw bad(std::to_string(channels) + " channels (mono or stereo only)");
  if (bits != 8 && bits != 16) throw bad(std::to_string(bits) + "-bit samples (8 or 16 only)");
  if (rate < 1000 || rate > 192000) throw bad("sample rate " + std::to_string(rate) + " out of range");
  size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
  // Rounds down, so a partial last frame is dropped: 10 bytes of 16-bit stereo (4 bytes a frame)
  // give 2 frames.
  size_t frames = dataSize / frameBytes;
  std::vector<float> samples(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) {
      const uint8_t* s = data + f * frameBytes + c * (bits / 8);
      // 16-bit samples are signed, 8-bit ones unsigned around 128: byte 0 becomes -1, 128 becomes
      // 0 and 255 about 0.99.
      sum += bits == 16 ? static_cast<int16_t>(le16(s)) / 32768.0f : (static_cast<int>(s[0]) - 128) / 128.0f;
    }
    // The average, not the sum, keeps a mix of two full-scale channels within -1 to 1.
    samples[f] = sum / static_cast<float>(channels);
  }
  return AudioClip(std::move(name), rate, std::move(samples));
}

AudioClips& AudioClips::library() {
  static AudioClips clips = [] {
    AudioClips c;
    c.folder_ = fs::path(HEIST_SOURCE_DIR) / "content" / "sounds";
    return c;
  }();
  return clips;
}

void AudioClips::setDirectory(fs::path folder) {
  folder_ = std::move(folder);
  // Clips loaded from the old folder go; added ones stay.
  clips_ = added_;
}

ClipRef AudioClips::find(std::string_view name) {
  // The map goes first, so an added clip hides a file of the same name.
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  // A name with a separator could lead out of the folder; it counts as unknown.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) return nullptr;
  fs::path file = folder_ / (std::string(name) + ".wav");
  std::error_code ec;
  // With the error code, a missing folder gives null instead of throwing. Misses are not
  // remembered, so a file put there later is found.
  if (!fs::is_regular_file(file, ec)) return nullptr;
  // A throw here leaves the map as it was, so a broken file is read again at the next call.
  auto clip = std::make_shared<const AudioClip>(AudioClip::fromWav(file, std::string(name)));
  clips_.emplace(std::string(name), clip);
  return clip;
}

void AudioClips::add(ClipRef clip) {
  // The copy must come before the move below, which empties `clip`.
  added_[clip->name()] = clip;
  clips_[clip->name()] = std::move(clip);
}

std::vector<std::string> AudioClips::names() const {
  std::vector<std::string> out;
  std::error_code ec;
  // A folder that cannot be read ends the listing without an error; the names in the map are still
  // returned.
  for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".wav") out.push_back(it->path().stem().string());
  for (auto& [name, clip] : clips_) out.push_back(name);
  // A loaded file is listed twice, from the folder and from the map; sorting puts the pair side by
  // side, as std::unique needs.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void FieldCodec<ClipRef>::read(ClipRef& out, const Json& v, LoadContext& ctx) {
  if (v.is_null()) {
    out = nullptr;
    return;
  }
  if (!v.is_string()) ctx.fail("expected " + typeName() + " or null");
  std::string name = v.get<std::string>();
  AudioClips& library = AudioClips::library();
  try {
    out = library.find(name);
  } catch (const std::runtime_error& e) {
    ctx.fail(std::string("sound \"") + name + "\" cannot be read: " + e.what());
  }
  // Null means there is no such file; a file that is there but unreadable has thrown above, so
  // each case gets its own message.
  if (!out)
    ctx.fail("no sound named \"" + name + "\" in " + library.directory().string() +
             " (sounds: " + listOfNames(library.names()) + ")");
}

}  // namespace heist

namespace heist {
Json FieldCodec<ClipRef>::write(const ClipRef& v) {
  // Null is written as JSON null, which read() turns back into no clip.
  if (!v) return nullptr;
  return v->name();
}
}  // namespace heist
