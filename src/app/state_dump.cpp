/*
 * Turns a scene into JSON in two forms: one document from dumpState, which calls dumpObject for
 * the live objects, and one line per traced frame from Trace::frame. Both write poses through
 * vec3Json and quatJson, so a float reads the same in either. Component fields arrive as ready
 * JSON instead and get their shortening afterwards, in tidyFloats. Between frames the trace keeps
 * its settings and line count but no object pointers.
 */
#include "app/state_dump.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/time/game_time.h"

namespace heist {

namespace {

// Goes by way of text: the shortest text for 0.1f is "0.1", and parsing that as a double gives a
// value JSON prints as 0.1 again. Both callers pass finite values only.
double shortestDouble(float v) {
  char buffer[32];
#ifdef __EMSCRIPTEN__
  // The browser build's C++ library has no floating-point to_chars: the fewest digits that read back.
  for (int digits = 1; digits <= 9; ++digits) {
    // Nine significant digits tell any two floats apart, so the loop has its match by the last
    // pass.
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buffer, nullptr) == v) break;
  }
#else
  // to_chars writes no terminator, and strtod below needs one.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  *result.ptr = '\0';
#endif
  return std::strtod(buffer, nullptr);
}

// Fields write floats as doubles; those that are exactly a float are written as the float's shortest form.
// A value that is no float (a double field) is left as it is.
void tidyFloats(nlohmann::json& v) {
  if (v.is_number_float()) {
    double d = v.get<double>();
    float f = static_cast<float>(d);
    // A widened 0.1f survives the trip through float and is shortened; the double 0.1 does not,
    // and stays.
    if (std::isfinite(d) && static_cast<double>(f) == d) v = shortestDouble(f);
  } else if (v.is_structured()) {
    for (auto& item : v) tidyFloats(item);
  }
}

}  // namespace

OrderedJson floatJson(float v) {
  if (std::isnan(v)) return nullptr;
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return shortestDouble(v);
}

OrderedJson vec3Json(const Vec3& v) { return OrderedJson::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)}); }

OrderedJson quatJson(const Quat& q) {
  return OrderedJson::array({floatJson(q.x), floatJson(q.y), floatJson(q.z), floatJson(q.w)});
}

// Position and rotation are the world's, while the scale is the object's own. Templates and
// destroyed objects are not turned away here; dumpState does that.
OrderedJson dumpObject(const GameObject& o) {
  OrderedJson out;
  out["name"] = o.name();
  out["path"] = o.path();
  out["activeSelf"] = o.activeSelf();
  out["activeInHierarchy"] = o.activeInHierarchy();
  out["tag"] = o.tag();
  out["layer"] = o.layer();
  out["position"] = vec3Json(o.position());
  out["rotation"] = quatJson(o.rotation());
  out["scale"] = vec3Json(o.localScale());
  OrderedJson components = OrderedJson::array();
  for (const auto& c : o.components()) {
    if (c->destroyed()) continue;
    const TypeInfo& type = c->typeInfo();
    OrderedJson entry;
    entry["type"] = type.name;
    // The cast rests on the type info's flag, so it must stay behind this test.
    if (type.isBehaviour) entry["enabled"] = static_cast<const Behaviour&>(*c).enabled();
    OrderedJson fields = OrderedJson::object(), hints = OrderedJson::object();
    for (const FieldInfo* f : type.allFields()) {
      nlohmann::json value = f->write(*c);
      tidyFloats(value);
      // The field was written as plain json, which sorts its keys, so keys nested inside a value
      // come out alphabetically; only the levels built here keep their written order.
      fields[f->name] = OrderedJson(value);
      if (f->hint.declared()) hints[f->name] = f->hint.text();
    }
    entry["fields"] = std::move(fields);
    // What the numbers count and the range they keep to, for the fields whose kind says so.
    if (!hints.empty()) entry["hints"] = std::move(hints);
    components.push_back(std::move(entry));
  }
  out["components"] = std::move(components);
  return out;
}

OrderedJson dumpState(const Scene& scene, const GameTime& time) {
  OrderedJson out;
  out["time"] = time.time;
  out["frame"] = time.frameCount;
  out["physicsSteps"] = time.stepCount;
  out["scene"] = scene.name();
  OrderedJson objects = OrderedJson::array();
  for (const auto& o : scene.objects())
    if (!o->isTemplate() && !o->destroyed()) objects.push_back(dumpObject(*o));
  out["objects"] = std::move(objects);
  return out;
}

GameObject* findByPathOrName(const Scene& scene, const std::string& pathOrName) {
  if (GameObject* o = scene.findPath(pathOrName)) return o;
  return scene.find(pathOrName);
}

// An interval of 0 becomes 1, because frame() takes a remainder by it.
Trace::Trace(std::ostream& out, std::vector<std::string> objects, uint64_t every)
    : out_(out), objects_(std::move(objects)), every_(every == 0 ? 1 : every) {}

std::vector<std::string> Trace::missing(const Scene& scene) const {
  std::vector<std::string> out;
  for (const std::string& name : objects_)
    if (findByPathOrName(scene, name) == nullptr) out.push_back(name);
  return out;
}

// With an interval of 10, frames 0, 10 and 20 get a line and those between cost nothing but the
// test.
void Trace::frame(const Scene& scene, const GameTime& time, const std::string& hash) {
  if (time.frameCount % every_ != 0) return;
  OrderedJson line;
  line["t"] = time.time;
  line["frame"] = time.frameCount;
  if (!hash.empty()) line["hash"] = hash;
  OrderedJson objects = OrderedJson::object();
  for (const std::string& name : objects_) {
    // Looked up each line: an object may be destroyed, or the scene reloaded, since the last.
    const GameObject* o = findByPathOrName(scene, name);
    // A lost object stays in the line as null under the name asked for, while a found one goes
    // under its full path. Two names that reach the same object therefore share one entry.
    if (o == nullptr) {
      objects[name] = nullptr;
      continue;
    }
    OrderedJson pose;
    pose["p"] = vec3Json(o->position());
    pose["q"] = quatJson(o->rotation());
    objects[o->path()] = std::move(pose);
  }
  line["objects"] = std::move(objects);
  out_ << line.dump() << '\n';
  ++lines_;
}

}  // namespace heist
