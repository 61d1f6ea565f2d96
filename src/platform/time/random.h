// Random numbers for the game's chance (brick materials, impact sounds, step choice): one seedable
// generator per process, so a run with --seed repeats exactly.
#pragma once

#include <cstdint>
#include <random>

namespace heist {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void seed(uint64_t s) { engine_.seed(s); }
  // A whole number from minInclusive up to maxExclusive; minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive);
  // A number from min to max, both included.
  float range(float min, float max);

 private:
  std::mt19937_64 engine_;
};

}  // namespace heist
