// What the platform knows of a kind of component: its name, how to make one, its scene-set fields and,
// for behaviours, the operations that can be called by name. Each kind declares this once, next to the
// class; the scene loader, the template copier and the state dump all read the same list.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace heist {

class Component;
class Behaviour;
class LoadContext;
class RemapTable;

// What a number field may hold and what it counts, as an engine's property hints say it: the loader
// refuses a value outside the range, the tools panel and the state dump show the unit. Applies to each
// number the field holds (the three of a Vec3, every element of a list).
struct FieldHint {
  double min = -INFINITY, max = INFINITY;
  bool aboveMin = false;         // min itself is refused ("above 0")
  bool infiniteAllowed = false;  // "inf" is a value too (a break force that never breaks)
  std::string unit;              // "kg", "N", "s", "degrees", "units per second", ...

  bool hasRange() const { return min > -INFINITY || max < INFINITY; }
  bool declared() const { return hasRange() || infiniteAllowed || !unit.empty(); }
  // "0 or more", "above 0", "from 0 to 1", "at most 10", "" for none.
  std::string rangeText() const;
  // The whole hint for a reader: "kg, 0 or more", "N, 0 or more, or \"inf\"", "degrees", "".
  std::string text() const;
  // Why `v` does not fit, or "" when it does: "expected a finite number of kg, 0 or more".
  std::string problemWith(double v) const;
};

struct FieldInfo {
  std::string name;
  // For messages: "integer", "list of references to HousePrefab", ... (a function: a kind that refers to
  // itself must not need its own description while it is being built).
  std::string (*typeName)() = nullptr;
  bool required = false;
  // Reads the value from a scene file into the component. Throws LoadError naming the value's path.
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
  std::function<nlohmann::json(const Component&)> write;
  std::function<void(Component&, const Component&)> copy;
  // Points references into a copied template at the copy; empty for fields that hold no reference.
  std::function<void(Component&, const RemapTable&)> remap;
  FieldHint hint;
  // Every number the field holds now, for the hint's check; empty for fields that hold none.
  std::function<void(const Component&, std::vector<double>&)> numbers;
};

struct OperationInfo {
  std::string name;
  std::function<void(Behaviour&)> call;
};

struct TypeInfo {
  std::string name;
  bool isBehaviour = false;
  // Whether the kind has an onFrame / onPhysicsStep of its own (or may have: true unless known not to).
  // The loop's passes visit only the behaviours that do. `cppType` is the class described: a component
  // of a class derived from it that describes none of its own may have hooks of its own too.
  bool hasFrameHook = true;
  bool hasPhysicsStepHook = true;
  const std::type_info* cppType = nullptr;
  const TypeInfo* base = nullptr;  // fields and operations of the base kind come first
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* findField(std::string_view name) const;
  const OperationInfo* findOperation(std::string_view name) const;
  // All fields including the base kinds', base first.
  std::vector<const FieldInfo*> allFields() const;
  bool isA(const TypeInfo& other) const;
};

// The first field of the component whose value its hint refuses, with why; {nullptr, ""} when all fit.
// The loader runs this on every component a scene file sets up.
struct HintProblem {
  const FieldInfo* field = nullptr;
  std::string reason;
};
HintProblem checkHints(const Component& c);

// Every kind of component the program knows, by name (what scene files write in "type").
class TypeRegistry {
 public:
  static TypeRegistry& instance();
  void add(const TypeInfo& type);
  const TypeInfo* find(std::string_view name) const;
  std::vector<const TypeInfo*> all() const { return types_; }

 private:
  std::vector<const TypeInfo*> types_;
};

}  // namespace heist
