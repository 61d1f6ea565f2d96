// An animation controller: named boolean and trigger parameters that behaviours set, and a small built-in
// state the renderer plays from them. On the animated object (a purchase prompt, an icon, the money-income
// effect). Advanced by the scene's UISystem at the end of every frame.
//
// Parameters are declared in the scene; using an undeclared name, or a boolean as a trigger, is a
// programmer error thrown at the call (std::logic_error naming the object and the parameters it has):
//   {"type": "Animator", "parameters": {"go": false}}         a boolean "go", false at start
//   {"type": "Animator", "parameters": {"go": "trigger"}}     a trigger "go"
//
// Built-in state:
// - shown: follows the boolean "go" when the controller has one (true otherwise). showAmount() moves from
//   0 to 1 (or back) over `fadeSeconds` after a change; the renderer scales or fades the object with it.
// - pulse: a set trigger is taken at the end of the frame it was set in and starts a one-shot pulse of
//   `pulseSeconds`; pulseProgress() runs from 0 to 1 over it. A trigger set again restarts the pulse.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace heist {

struct AnimatorParameters {
  enum class Kind { Bool, Trigger };
  struct Value {
    Kind kind = Kind::Bool;
    bool on = false;  // a boolean's value; whether a trigger is set
  };
  std::map<std::string, Value, std::less<>> values;

  // The boolean "go", when there is one: the built-in state reads it every frame, so it is found once,
  // when the names are set (read from a scene file or copied), not by name each time. Whoever adds or
  // removes names in `values` calls reindex().
  const Value* go() const { return go_; }
  Value* go() { return go_; }
  bool hasTriggers() const { return hasTriggers_; }
  void reindex();

  AnimatorParameters() = default;
  AnimatorParameters(const AnimatorParameters& other) : values(other.values) { reindex(); }
  AnimatorParameters& operator=(const AnimatorParameters& other) {
    if (this != &other) {
      values = other.values;
      reindex();
    }
    return *this;
  }

 private:
  Value* go_ = nullptr;  // points into `values` (its nodes stay put until a name is removed)
  bool hasTriggers_ = false;
};

template <>
struct FieldCodec<AnimatorParameters> {
  static std::string typeName() { return "parameters {\"name\": false | true | \"trigger\"}"; }
  static void read(AnimatorParameters& out, const Json& v, LoadContext& ctx);
  static Json write(const AnimatorParameters& v);
};

class Animator : public Component {
  HEIST_COMPONENT(Animator)
 public:
  float fadeSeconds = 0.25f;  // game seconds for showAmount to go from 0 to 1
  float pulseSeconds = 0.6f;  // game seconds a trigger's pulse lasts

  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool isTriggerSet(std::string_view name) const;
  // Whether the trigger was set; it is cleared either way.
  bool consumeTrigger(std::string_view name);
  bool hasParameter(std::string_view name) const;
  bool hasBool(std::string_view name) const;
  bool hasTrigger(std::string_view name) const;
  // Whether the controller declares the boolean "go" (what shown() follows): hasBool("go"), found once.
  bool hasGo() const { return parameters_.go() != nullptr; }

  // --- The built-in state (see the header's opening). ---
  bool shown() const {
    const AnimatorParameters::Value* go = parameters_.go();
    return go ? go->on : true;
  }
  float showAmount() const { return showAmount_; }
  bool pulsing() const { return pulsing_; }
  float pulseProgress() const;                                 // 0 to 1 while pulsing, 1 after
  const std::string& lastPulse() const { return lastPulse_; }  // the trigger that started the latest pulse
  uint32_t pulseCount() const { return pulseCount_; }

  // Called by UISystem at the end of each frame: takes set triggers into a pulse, eases showAmount.
  void advance(float seconds, double now);

  void onAttach() override;
  void onDetach() override;
  static TypeInfo describeType();

 private:
  AnimatorParameters::Value& param(std::string_view name, AnimatorParameters::Kind kind, const char* use);
  const AnimatorParameters::Value& param(std::string_view name, AnimatorParameters::Kind kind, const char* use) const;

  AnimatorParameters parameters_;
  float showAmount_ = 0.0f;
  bool pulsing_ = false;
  double pulseStart_ = 0.0;
  std::string lastPulse_;
  uint32_t pulseCount_ = 0;
};

}  // namespace heist
