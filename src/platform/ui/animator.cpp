/*
 * Keeps named boolean and trigger parameters, converts them to and from JSON, and derives two
 * animation values from them: a show amount that follows the boolean "go" and a one-shot pulse
 * started by triggers. The setters only change stored flags; advance() turns the flags into
 * motion, so a trigger that is set and then reset before advance() runs starts no pulse. Access by
 * name goes through param(), which checks name and kind together. The cached "go" pointer and
 * trigger flag are valid only if reindex() runs after names are added or removed.
 */
#include "platform/ui/animator.h"

#include <algorithm>
#include <stdexcept>

#include "platform/scene/scene.h"
#include "platform/ui/ui_system.h"

namespace heist {

using Kind = AnimatorParameters::Kind;

void FieldCodec<AnimatorParameters>::read(AnimatorParameters& out, const Json& v, LoadContext& ctx) {
  // Fails before `out` is touched, so a value that is not an object leaves the old parameters in
  // place.
  if (!v.is_object()) ctx.fail("expected " + typeName());
  // Re-indexed however the reading ends (a bad parameter throws with the names read so far).
  struct Reindex {
    AnimatorParameters& p;
    ~Reindex() { p.reindex(); }
  } reindex{out};
  // Clearing frees the node that go_ may point at; the guard above rebuilds the pointer on the way
  // out.
  out.values.clear();
  for (auto& [name, value] : v.items()) {
    auto g = ctx.enter(name);
    if (value.is_boolean())
      out.values[name] = {Kind::Bool, value.get<bool>()};
    else if (value == "trigger")
      out.values[name] = {Kind::Trigger, false};
    else
      ctx.fail("a parameter is a boolean (its value at start: true or false) or \"trigger\"");
  }
}

void AnimatorParameters::reindex() {
  auto it = values.find("go");
  // A trigger named "go" does not count: go_ stays null and shown() is then true.
  go_ = it != values.end() && it->second.kind == Kind::Bool ? &it->second : nullptr;
  hasTriggers_ = std::any_of(values.begin(), values.end(), [](auto& v) { return v.second.kind == Kind::Trigger; });
}

Json FieldCodec<AnimatorParameters>::write(const AnimatorParameters& v) {
  Json j = Json::object();
  for (auto& [name, p] : v.values)
    j[name] = p.kind == Kind::Bool ? Json(p.on) : Json(p.on ? "trigger (set)" : "trigger");
  return j;
}

HEIST_REGISTER(Animator) { return Animator::describeType(); }

TypeInfo Animator::describeType() {
  return std::move(describe<Animator>("Animator")
                       .field("parameters", &Animator::parameters_)
                       .field("fadeSeconds", &Animator::fadeSeconds)
                       .atLeast(0)
                       .unit("s")
                       .field("pulseSeconds", &Animator::pulseSeconds)
                       .atLeast(0)
                       .unit("s"));
}

// Returns a reference into the map, valid until that name is removed. `use` is the calling
// method's name, for the error text.
const AnimatorParameters::Value& Animator::param(std::string_view name, Kind kind, const char* use) const {
  auto it = parameters_.values.find(name);
  if (it != parameters_.values.end() && it->second.kind == kind) return it->second;
  std::string have;
  for (auto& [n, p] : parameters_.values)
    have += (have.empty() ? "" : ", ") + n + (p.kind == Kind::Bool ? " (boolean)" : " (trigger)");
  // `kind` is the kind asked for, so the message names the other one: setBool on a trigger "go"
  // reads: setBool "go", but it has it as a trigger.
  throw std::logic_error(
      "Animator on \"" + object().path() + "\": " + use + " \"" + std::string(name) + "\", but it has " +
      (it == parameters_.values.end() ? std::string("no such parameter")
                                      : std::string("it as a ") + (kind == Kind::Bool ? "trigger" : "boolean")) +
      " (its parameters: " + (have.empty() ? "none" : have) + ")");
}

AnimatorParameters::Value& Animator::param(std::string_view name, Kind kind, const char* use) {
  return const_cast<AnimatorParameters::Value&>(std::as_const(*this).param(name, kind, use));
}

// Writes to the same node go_ points at, so shown() follows at once without a reindex().
void Animator::setBool(std::string_view name, bool value) { param(name, Kind::Bool, "setBool").on = value; }
bool Animator::getBool(std::string_view name) const { return param(name, Kind::Bool, "getBool").on; }
void Animator::setTrigger(std::string_view name) { param(name, Kind::Trigger, "setTrigger").on = true; }
void Animator::resetTrigger(std::string_view name) { param(name, Kind::Trigger, "resetTrigger").on = false; }
bool Animator::isTriggerSet(std::string_view name) const { return param(name, Kind::Trigger, "isTriggerSet").on; }

// A trigger taken here is already clear when advance() looks, so it starts no pulse.
bool Animator::consumeTrigger(std::string_view name) {
  auto& p = param(name, Kind::Trigger, "consumeTrigger");
  bool was = p.on;
  p.on = false;
  return was;
}

bool Animator::hasParameter(std::string_view name) const { return parameters_.values.contains(name); }

bool Animator::hasBool(std::string_view name) const {
  auto it = parameters_.values.find(name);
  return it != parameters_.values.end() && it->second.kind == Kind::Bool;
}

bool Animator::hasTrigger(std::string_view name) const {
  auto it = parameters_.values.find(name);
  return it != parameters_.values.end() && it->second.kind == Kind::Trigger;
}

float Animator::pulseProgress() const {
  if (!pulsing_) return 1.0f;
  // pulseSeconds is public and may drop to 0 during a pulse; this avoids dividing by it.
  if (pulseSeconds <= 0.0f) return 1.0f;
  double t = (scene().time().time - pulseStart_) / pulseSeconds;
  return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

void Animator::advance(float seconds, double now) {
  // Expiry comes before the triggers, so a pulse started below is not ended in the same call.
  if (pulsing_ && now - pulseStart_ >= pulseSeconds) pulsing_ = false;
  if (parameters_.hasTriggers())  // a prompt's controller has none: nothing to walk every frame
    for (auto& [name, p] : parameters_.values)
      if (p.kind == Kind::Trigger && p.on) {
        // Triggers are visited in name order: if "a" and "b" are both set, pulseCount_ grows by 2
        // and lastPulse_ ends as "b".
        p.on = false;
        // With a length of 0 the trigger is still cleared and counted, but no pulse runs.
        pulsing_ = pulseSeconds > 0.0f;
        pulseStart_ = now;
        lastPulse_ = name;
        ++pulseCount_;
      }
  float goal = shown() ? 1.0f : 0.0f;
  if (fadeSeconds <= 0.0f) {
    showAmount_ = goal;
  } else {
    // A constant rate: with fadeSeconds 0.25 and a 0.05 s frame the step is 0.2, so a full fade
    // takes five frames. The min and max below stop it overshooting the goal.
    float stepBy = seconds / fadeSeconds;
    showAmount_ = goal > showAmount_ ? std::min(goal, showAmount_ + stepBy) : std::max(goal, showAmount_ - stepBy);
  }
}

void Animator::onAttach() {
  showAmount_ = shown() ? 1.0f : 0.0f;  // at rest in its authored state
  if (UISystem* ui = UISystem::of(scene())) ui->add(*this);
}

void Animator::onDetach() {
  if (UISystem* ui = UISystem::of(scene())) ui->remove(*this);
}

}  // namespace heist
