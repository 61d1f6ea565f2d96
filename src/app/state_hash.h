// The state hash of a run: every live object's world pose, every body's velocity and the saved progress,
// folded into one 64-bit digest that a recording keeps every few frames and a replay compares. The snapshot
// it is taken from also says, when two runs part, which objects parted most. Plain values, owned by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace heist {

class Scene;
class SaveStore;

using SaveEntries = std::vector<std::pair<std::string, int32_t>>;

struct ObjectState {
  // The object's path, with "#2", "#3"... for later objects of the same path, in the order they were made.
  std::string key;
  bool active = false;  // active in the hierarchy
  // World position (3), rotation x, y, z, w (4), a body's velocity (3) and angular velocity (3); zero without
  // a body.
  std::array<float, 13> values{};
  bool operator==(const ObjectState&) const;  // bit for bit
};

struct StateSnapshot {
  std::string scene;
  std::vector<ObjectState> objects;  // the live objects that are not templates, in the order they were made
  SaveEntries save;                  // in byte order of the keys
};

StateSnapshot takeSnapshot(const Scene& scene, const SaveStore* store);

// FNV-1a over the scene's name, each object's key, flag and the bits of its values, and the progress.
uint64_t hashSnapshot(const StateSnapshot& snapshot);
uint64_t hashSave(const SaveEntries& save);
std::string hashText(uint64_t hash);  // sixteen lowercase hexadecimal digits

// How far one object of a replay is from where the recording had it.
struct ObjectDifference {
  std::string key;
  bool missing = false;  // in the recording, not in the replay
  bool extra = false;    // in the replay, not in the recording
  bool activeDiffers = false;
  bool activeInRecording = false;
  float position = 0;         // units
  float rotation = 0;         // degrees
  float velocity = 0;         // units per second
  float angularVelocity = 0;  // degrees per second
  double score = 0;           // what the ranking sorts by, largest first
};

// The objects that differ between two snapshots, those that differ most first.
std::vector<ObjectDifference> compareSnapshots(const StateSnapshot& recorded, const StateSnapshot& replayed);

}  // namespace heist
