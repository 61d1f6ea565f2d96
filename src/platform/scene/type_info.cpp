/*
 * Describes what a field may hold, looks up a kind's fields and operations through its chain of
 * bases, and keeps the registry of kinds by name. The checks meet in checkHints, which walks
 * allFields, collects each hinted field's numbers and stops at the first one its FieldHint
 * refuses. Kinds are handled by address throughout, so a TypeInfo must stay alive and in place
 * once others point to it.
 */
#include "platform/scene/type_info.h"

#include <cassert>
#include <cstdio>
#include <stdexcept>

#include "platform/scene/component.h"

namespace heist {
namespace {

// Six significant digits, trailing zeros dropped: 0.50 gives "0.5", 1000000 gives "1e+06".
std::string numberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

std::string FieldHint::rangeText() const {
  const bool low = min > -INFINITY, high = max < INFINITY;
  if (low && high) return "from " + numberText(min) + " to " + numberText(max);
  if (low) return aboveMin ? "above " + numberText(min) : numberText(min) + " or more";
  if (high) return "at most " + numberText(max);
  return "";
}

std::string FieldHint::text() const {
  std::string s = unit;
  if (hasRange()) s += (s.empty() ? "" : ", ") + rangeText();
  if (infiniteAllowed) s += (s.empty() ? "" : ", ") + std::string("or \"inf\"");
  return s;
}

// NaN is refused first. Infinity needs infiniteAllowed and must still pass the bounds, so with min
// 0 "inf" fits but minus infinity does not.
std::string FieldHint::problemWith(double v) const {
  const bool fits =
      !std::isnan(v) && (std::isfinite(v) || infiniteAllowed) && (aboveMin ? v > min : v >= min) && v <= max;
  if (fits) return "";
  std::string want = infiniteAllowed ? "expected a number" : "expected a finite number";
  if (!unit.empty()) want += " of " + unit;
  if (hasRange()) want += ", " + rangeText();
  if (infiniteAllowed) want += ", or \"inf\"";
  return want;
}

HintProblem checkHints(const Component& c) {
  std::vector<double> values;
  for (const FieldInfo* f : c.typeInfo().allFields()) {
    if (!f->numbers || !f->hint.declared()) continue;
    // `numbers` is handed the same vector for each field; without clearing, one field's values
    // would be checked against the next one's hint.
    values.clear();
    f->numbers(c, values);
    for (double v : values)
      if (std::string why = f->hint.problemWith(v); !why.empty()) return {f, why};
  }
  return {};
}

// Own fields are searched before the base's, so a redeclared name hides the base's field here,
// while allFields lists both.
const FieldInfo* TypeInfo::findField(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return base ? base->findField(n) : nullptr;
}

const OperationInfo* TypeInfo::findOperation(std::string_view n) const {
  for (const OperationInfo& o : operations)
    if (o.name == n) return &o;
  return base ? base->findOperation(n) : nullptr;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
  std::vector<const FieldInfo*> out = base ? base->allFields() : std::vector<const FieldInfo*>{};
  for (const FieldInfo& f : fields) out.push_back(&f);
  return out;
}

bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

TypeRegistry& TypeRegistry::instance() {
  // Built on the first call, so it is ready even when that call comes from another static
  // initialiser.
  static TypeRegistry registry;
  return registry;
}

// Adding the same object twice does nothing; a different object with a taken name throws. Only the
// address is kept.
void TypeRegistry::add(const TypeInfo& type) {
  if (const TypeInfo* existing = find(type.name)) {
    if (existing == &type) return;
    throw std::logic_error("two kinds of component are both named " + type.name);
  }
  types_.push_back(&type);
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  for (const TypeInfo* t : types_)
    if (t->name == name) return t;
  return nullptr;
}

}  // namespace heist
