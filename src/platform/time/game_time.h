// The loop's clocks: game time (advanced by each frame), the fixed physics step, and real time.
// One per process, owned by the loop; scene loads do not reset it.
#pragma once

#include <cstdint>

namespace heist {

struct GameTime {
  double time = 0.0;             // game seconds since the process started
  float deltaTime = 0.0f;        // seconds covered by the current frame
  float fixedDeltaTime = 0.02f;  // seconds per physics step
  bool inPhysicsStep = false;    // a physics step's hooks are running
  uint64_t frameCount = 0;
  uint64_t stepCount = 0;
  // Real seconds. In a window it follows the steady clock; headless runs move it with game time,
  // so that a run is the same every time and need not wait for the clock on the wall.
  double realTime = 0.0;
};

}  // namespace heist
