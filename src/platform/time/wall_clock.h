// The local wall clock (the ad spacing measures it). Behind an interface so tests can move it.
#pragma once

#include <chrono>

namespace heist {

using WallTime = std::chrono::system_clock::time_point;

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual WallTime now() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  WallTime now() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands still until moved: for tests, and for headless runs that must repeat exactly.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(WallTime start = WallTime{}) : now_(start) {}
  WallTime now() const override { return now_; }
  void set(WallTime t) { now_ = t; }
  template <class D>
  void advance(D d) {
    now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
  }

 private:
  WallTime now_;
};

// The wall clock of a headless run: starts at the real time and then moves with game time, so that what
// the game times on the wall clock (the spacing of ads) happens in a run that goes faster than real time,
// and the same way every run.
class GameFollowingWallClock final : public WallClock {
 public:
  GameFollowingWallClock(const double& gameSeconds, WallTime start = std::chrono::system_clock::now())
      : seconds_(gameSeconds), start_(start) {}
  WallTime now() const override {
    return start_ +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds_));
  }

 private:
  const double& seconds_;
  WallTime start_;
};

}  // namespace heist
