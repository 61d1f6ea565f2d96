/*
 * Turns a JSON list of timed events into calls on Input. Parsing checks the whole list before
 * anything is played, so a loaded script has its values in range and its times in order. applyDue
 * relies on that order: it moves the cursor next_ forward through the list and stops at the first
 * event not yet due. checkTaps is a separate pass, because whether a tap's target exists can only
 * be told against a scene.
 */
#include "app/input_script.h"

#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/load_context.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"

namespace heist {

using Json = nlohmann::json;

namespace {

// Frame times are sums of float frame lengths; an event at exactly 0.5 s must not miss frame 30 by rounding.
constexpr double kTimeSlack = 1e-7;

// The farthest a scripted pointer may be placed, in screen pixels: well past any screen, well inside a float.
constexpr double kMaxPixel = 100000.0;

// [x, y], each a number from `lo` to `hi`.
Vec2 readPair(const Json& v, LoadContext& ctx, const char* what, double lo, double hi) {
  if (!v.is_array() || v.size() != 2) ctx.fail(std::string("expected ") + what + " [x, y]");
  float xy[2];
  for (size_t i = 0; i < 2; ++i) {
    auto g = ctx.enter(i);
    if (!v[i].is_number()) ctx.fail("expected a number");
    double d = v[i].get<double>();
    // Checked as a double, before the narrowing to float. The isfinite test is needed for NaN,
    // which would pass both comparisons, as a document built in code can hold one.
    if (!std::isfinite(d) || d < lo || d > hi) {
      std::ostringstream m;
      m << "expected a number from " << lo << " to " << hi << ", not " << v[i].dump();
      ctx.fail(m.str());
    }
    xy[i] = static_cast<float>(d);
  }
  return {xy[0], xy[1]};
}

InputEvent readEvent(const Json& v, LoadContext& ctx) {
  if (!v.is_object()) ctx.fail("expected an event: {\"t\": seconds, and one of \"pointer\", \"knob\" or \"tap\"}");
  for (auto& [key, value] : v.items()) {
    // Unknown keys are refused first, so a misspelt "knbo" is reported by its own name and not as
    // an event without an action.
    if (key != "t" && key != "pointer" && key != "at" && key != "knob" && key != "tap" && key != "comment") {
      auto g = ctx.enter(key);
      ctx.fail("unknown key \"" + key + "\" (an event has \"t\" and one of \"pointer\", \"knob\", \"tap\")");
    }
  }
  InputEvent e;
  // Must come before the lookup below: operator[] on a const Json requires the key to be present.
  if (!v.contains("t")) ctx.fail("an event needs \"t\": its time in game seconds");
  {
    auto g = ctx.enter("t");
    const Json& t = v["t"];
    if (!t.is_number()) ctx.fail("expected a time in game seconds (a number)");
    e.t = t.get<double>();
    if (!std::isfinite(e.t) || e.t < 0.0) ctx.fail("a time is 0 or more game seconds");
  }
  // Each contains() counts as 0 or 1, so an event with both "pointer" and "tap" gives 2 and one
  // with neither of the three gives 0; both are refused.
  int actions = v.contains("pointer") + v.contains("knob") + v.contains("tap");
  if (actions != 1) ctx.fail("an event does exactly one thing: give one of \"pointer\", \"knob\" or \"tap\"");
  if (v.contains("at") && !v.contains("pointer")) {
    auto g = ctx.enter("at");
    ctx.fail("\"at\" belongs to a \"pointer\" event");
  }
  if (v.contains("pointer")) {
    e.kind = InputEvent::Kind::Pointer;
    {
      auto g = ctx.enter("pointer");
      const Json& p = v["pointer"];
      // Stays null for a value that is not a string, which then falls through to the same message
      // as a wrong word.
      const std::string* word = p.is_string() ? &p.get_ref<const std::string&>() : nullptr;
      if (word && *word == "down")
        e.down = true;
      else if (word && *word == "up")
        e.down = false;
      else
        ctx.fail("expected \"down\" or \"up\"");
    }
    if (v.contains("at")) {
      auto g = ctx.enter("at");
      e.hasAt = true;
      e.at = readPair(v["at"], ctx, "a screen position in pixels", 0.0, kMaxPixel);
    }
  } else if (v.contains("knob")) {
    auto g = ctx.enter("knob");
    e.kind = InputEvent::Kind::Knob;
    const double travel = Input::kKnobTravel;
    e.knob = readPair(v["knob"], ctx, "the knob's offset", -travel, travel);
    // A finger drags the knob at most its travel from the centre, in any direction.
    const double length = std::hypot(double(e.knob.x), double(e.knob.y));
    // readPair only bounds each axis, which leaves the corners of a square: x and y both at full
    // travel lie about 1.41 travels away. The small factor forgives float rounding, so an offset
    // of 0.6 and 0.8 of the travel, exactly a full drag, is not refused.
    if (length > travel * (1.0 + 1e-6)) {
      std::ostringstream m;
      m << "the knob goes at most " << travel << " from its centre (a full drag); [" << e.knob.x << ", " << e.knob.y
        << "] is " << length << " away";
      ctx.fail(m.str());
    }
  } else {
    auto g = ctx.enter("tap");
    e.kind = InputEvent::Kind::Tap;
    const Json& t = v["tap"];
    if (!t.is_string() || t.get<std::string>().empty()) ctx.fail("expected the tapped object's path or name");
    e.target = t.get<std::string>();
  }
  return e;
}

}  // namespace

InputScript InputScript::parse(const Json& doc, const std::string& file) {
  LoadContext ctx(file);
  if (!doc.is_object()) ctx.fail("an input script holds {\"events\": [...]}");
  for (auto& [key, value] : doc.items()) {
    if (key != "events" && key != "comment") {
      auto g = ctx.enter(key);
      ctx.fail("unknown key \"" + key + "\" (an input script holds \"events\")");
    }
  }
  if (!doc.contains("events")) ctx.fail("missing \"events\": the list of input events");
  auto g = ctx.enter("events");
  const Json& list = doc["events"];
  if (!list.is_array()) ctx.fail("expected a list of events");
  InputScript script;
  script.file_ = file;
  for (size_t i = 0; i < list.size(); ++i) {
    auto g2 = ctx.enter(i);
    InputEvent e = readEvent(list[i], ctx);
    // Equal times are allowed and keep their file order, so a press and a release may share one
    // time; 1.0 followed by 0.5 fails.
    if (!script.events_.empty() && e.t < script.events_.back().t) {
      auto g3 = ctx.enter("t");
      std::ostringstream before;
      before << script.events_.back().t;
      ctx.fail("times must not go backwards (the event before is at " + before.str() + ")");
    }
    script.events_.push_back(std::move(e));
  }
  return script;
}

void InputScript::checkTaps(const Scene& scene) const {
  for (size_t i = 0; i < events_.size(); ++i) {
    const InputEvent& e = events_[i];
    if (e.kind != InputEvent::Kind::Tap) continue;
    if (scene.findPath(e.target) || scene.find(e.target)) continue;
    // A copy of a template is tapped only once made; its name, or its path below the templates' holder, is
    // what it will be found by.
    bool inTemplates = false;
    for (const auto& o : scene.objects()) {
      if (!o->isTemplate() || o->destroyed()) continue;
      const std::string path = o->path();
      const size_t slash = path.find('/');
      // The path is compared without its first part: an object at "A/B/C" matches a tap on "B/C",
      // or on its bare name. One with no slash in its path can match by name only.
      if (o->name() == e.target || (slash != std::string::npos && path.substr(slash + 1) == e.target))
        inTemplates = true;
    }
    if (inTemplates) continue;
    LoadContext ctx(file_);
    // The context used in parsing is gone by now, so the JSON path is spelled out by hand,
    // counting from zero: the third event is /events/2/tap.
    ctx.failAt("/events/" + std::to_string(i) + "/tap",
               "no object of the scene \"" + scene.name() + "\" has the path or name \"" + e.target + "\"");
  }
}

InputScript InputScript::readFile(const std::filesystem::path& file) {
  return parse(readJsonFile(file), file.string());
}

void InputScript::applyDue(double time, Input& input) {
  // A long frame feeds several events at once: going from 0.05 s to 0.25 s delivers those at 0.1
  // and 0.2 in the same call. The cursor moves past each event as it is taken, so none is fed
  // twice.
  while (next_ < events_.size() && events_[next_].t <= time + kTimeSlack) {
    const InputEvent& e = events_[next_++];
    switch (e.kind) {
      case InputEvent::Kind::Pointer:
        // The position is remembered across events: after a press at [10, 20], a release without
        // "at" lands on [10, 20] too. Until some event gives one, it is [0, 0].
        if (e.hasAt) pointerAt_ = e.at;
        input.setPointer(e.down, pointerAt_);
        break;
      case InputEvent::Kind::Knob:
        input.setKnob(e.knob);
        break;
      case InputEvent::Kind::Tap:
        input.tap(e.target);
        break;
    }
  }
}

}  // namespace heist
