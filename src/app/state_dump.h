// The state dump: the whole scene as one JSON document (time, frame, every object with its pose and every
// component's declared fields), written at the end of a run for tests and for looking at what happened.
// The trace: a few objects' poses as one JSON line per traced frame. Both are plain functions of the scene.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/math.h"

namespace heist {

class Scene;
class GameObject;
struct GameTime;

// Keys stay in the order written, so a dump reads top down: name, path, flags, pose, components.
using OrderedJson = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as the same float (0.1f is 0.1, not 0.10000000149).
// Infinities are "inf" and "-inf", not-a-number is null, as scene files write them.
OrderedJson floatJson(float v);
OrderedJson vec3Json(const Vec3& v);
OrderedJson quatJson(const Quat& q);  // [x, y, z, w]

// Every object of the scene that is not a template (nor destroyed), in creation order.
OrderedJson dumpObject(const GameObject& object);
OrderedJson dumpState(const Scene& scene, const GameTime& time);

// Writes trace lines: {"t": game time, "frame": n, "objects": {"path": {"p": [x,y,z], "q": [x,y,z,w]}}}.
class Trace {
 public:
  Trace(std::ostream& out, std::vector<std::string> objects, uint64_t every);
  // The traced names that match no object of the scene (checked at the start of a run).
  std::vector<std::string> missing(const Scene& scene) const;
  // Writes a line when the frame count is a multiple of `every` (frame 0 is the state after the start).
  // A line of a frame that also has a state hash carries it ("hash").
  void frame(const Scene& scene, const GameTime& time, const std::string& hash = {});
  uint64_t lines() const { return lines_; }

 private:
  std::ostream& out_;
  std::vector<std::string> objects_;
  uint64_t every_;
  uint64_t lines_ = 0;
};

// An object by path ("House3/Popup/Button") first, else by name; null when there is none.
GameObject* findByPathOrName(const Scene& scene, const std::string& pathOrName);

}  // namespace heist
