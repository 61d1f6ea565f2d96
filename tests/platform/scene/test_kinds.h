// Small behaviour kinds that only the core tests use.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist::test {

// Writes each hook it receives into the log as "name:hook".
class Recorder : public Behaviour {
  HEIST_COMPONENT(Recorder)
 public:
  std::string label;
  Ref<GameObject> target;
  Ref<Recorder> peer;
  std::vector<Ref<GameObject>> targets;
  int32_t count = 0;
  float speed = 1.5f;
  bool spawnOnFrame = false;
  bool spawnOnCreate = false;  // copies spawnTemplate from inside its own onCreate
  Ref<GameObject> spawnTemplate;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onPhysicsStep() override;
  void onDestroy() override;
  void Ping();
};

// Hears only one of the loop's two per-tick hooks: the passes must still reach it, in its place.
class FrameOnly : public Behaviour {
  HEIST_COMPONENT(FrameOnly)
 public:
  std::string label;
  void onFrame() override;
};
class StepOnly : public Behaviour {
  HEIST_COMPONENT(StepOnly)
 public:
  std::string label;
  void onPhysicsStep() override;
};

}  // namespace heist::test
