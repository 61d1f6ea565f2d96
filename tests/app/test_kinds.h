// Kinds of component that exist only in the app tests: one with a field of every type the dump writes, one
// with a required field, one that moves its object, and one that records what Input said at each frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist::test {

class Probe : public Behaviour {
  HEIST_COMPONENT(Probe)
 public:
  int32_t count = 0;
  float speed = 1.5f;  // units per second
  float limit = 0.0f;
  bool armed = false;
  std::string label;
  Vec3 offset{0.0f};
  Quat turn = kIdentity;
  Vec4 colour{1.0f};
  Ref<GameObject> target;
  Ref<Probe> partner;
  std::vector<int32_t> steps;
};

class Needy : public Behaviour {
  HEIST_COMPONENT(Needy)
 public:
  int32_t must = 0;
};

// Moves its object by `velocity` every frame.
class Mover : public Behaviour {
  HEIST_COMPONENT(Mover)
 public:
  Vec3 velocity{0.0f};  // units per second
  void onFrame() override;
};

// Writes down the frames at which the pointer went down and up and the object was tapped, and the knob
// whenever it changed ([frame, x, y]).
class InputRecorder : public Behaviour {
  HEIST_COMPONENT(InputRecorder)
 public:
  std::vector<int32_t> presses, releases, taps;
  std::vector<Vec3> knobs;
  void onFrame() override;
  void onTapped() override;

 private:
  Vec2 lastKnob_{0.0f};
};

}  // namespace heist::test
