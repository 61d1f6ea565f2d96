// Makes the game's short sound effects: hits and impacts of the robber's body, the jump, the coin of a
// delivery and the alarm. Each is synthesised from a few sine sweeps and a seeded noise, so running it again
// writes the same bytes. The WAV files are committed; run this only to change a sound:
//
//   g++ -std=c++20 -O2 tools/make_sounds.cpp -o /tmp/make_sounds && /tmp/make_sounds content/sounds
//
// Output: 16-bit mono PCM at 11025 Hz, a few kilobytes each.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// A small linear congruential generator: the same noise on every machine.
struct Noise {
  uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  }
};

using Voice = std::function<double(double t, double length)>;

std::vector<int16_t> render(double seconds, const Voice& voice) {
  int frames = static_cast<int>(seconds * kRate);
  std::vector<int16_t> out(frames);
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kRate;
    double x = voice(t, seconds);
    // A 5 ms fade at both ends keeps the clip from clicking.
    double edge = std::min(1.0, std::min(t, seconds - t) / 0.005);
    x = std::clamp(x * edge, -1.0, 1.0);
    out[i] = static_cast<int16_t>(std::lround(x * 32000.0));
  }
  return out;
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, 1);  // mono
  put32(b, kRate);
  put32(b, kRate * 2);
  put16(b, 2);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, dataBytes);
  for (int16_t s : samples) put16(b, static_cast<uint16_t>(s));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// A thud: a low sine falling in pitch, with a burst of noise at the start.
Voice thud(double startHz, double endHz, double noise, uint32_t seed) {
  auto n = std::make_shared<Noise>(Noise{seed});
  auto phase = std::make_shared<double>(0.0);
  return [=](double t, double length) {
    double k = t / length;
    double hz = startHz + (endHz - startHz) * k;
    *phase += 2.0 * kPi * hz / kRate;
    double body = std::sin(*phase) * std::exp(-6.0 * k);
    double crack = n->next() * std::exp(-40.0 * t) * noise;
    return 0.8 * body + crack;
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "content/sounds";
  struct Sound {
    const char* name;
    double seconds;
    Voice voice;
  };
  std::vector<Sound> sounds = {
      // Hard knocks of the ragdoll: heavier and noisier.
      {"hit1", 0.22, thud(150, 55, 0.9, 11)},
      {"hit2", 0.25, thud(120, 45, 1.0, 23)},
      // Light impacts: higher, shorter taps.
      {"impact1", 0.12, thud(260, 140, 0.5, 37)},
      {"impact2", 0.10, thud(320, 180, 0.4, 41)},
      // The jump: a quick rising whoop.
      {"jump", 0.25,
       [phase = std::make_shared<double>(0.0)](double t, double length) {
         double hz = 250.0 + 500.0 * (t / length);
         *phase += 2.0 * kPi * hz / kRate;
         return 0.6 * std::sin(*phase) * (1.0 - t / length);
       }},
      // The coin: two bright tones, the second a fourth above the first.
      {"coin", 0.30,
       [](double t, double length) {
         double hz = t < 0.07 ? 988.0 : 1318.5;
         double since = t < 0.07 ? t : t - 0.07;
         return 0.5 * std::sin(2.0 * kPi * hz * t) * std::exp(-8.0 * since);
       }},
      // The alarm: a siren wailing between two pitches, three times a second.
      {"alarm", 0.60,
       [phase = std::make_shared<double>(0.0)](double t, double length) {
         double hz = 700.0 + 250.0 * std::sin(2.0 * kPi * 3.0 * t);
         *phase += 2.0 * kPi * hz / kRate;
         double square = std::sin(*phase) > 0 ? 1.0 : -1.0;
         return 0.25 * square + 0.25 * std::sin(*phase);
       }},
  };
  for (const Sound& s : sounds) {
    std::string path = dir + "/" + s.name + ".wav";
    std::vector<int16_t> samples = render(s.seconds, s.voice);
    if (!writeWav(path, samples)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu samples, %.2f s\n", path.c_str(), samples.size(), s.seconds);
  }
  return 0;
}
