/*
 * Turns live objects into plain strings through each component's type info, so a new kind of
 * component shows up without code here. Destroyed objects and components can still be in the
 * scene's lists, so each walk skips them.
 */
#include "platform/tools/inspector.h"

#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/scene/type_info.h"

namespace heist {
namespace {

constexpr size_t kValueWidth = 60;

bool carriesBehaviour(const GameObject& o) {
  for (const auto& c : o.components())
    if (!c->destroyed() && c->typeInfo().isBehaviour) return true;
  return false;
}

InspectedComponent describe(const Component& c) {
  InspectedComponent out;
  out.kind = c.typeInfo().name;
  out.behaviour = c.typeInfo().isBehaviour;
  for (const FieldInfo* f : c.typeInfo().allFields()) {
    std::string v = f->write ? f->write(c).dump() : "?";
    // The dots count towards the width: a value of 75 characters keeps its first 57 and ends up 60
    // long.
    if (v.size() > kValueWidth) v = v.substr(0, kValueWidth - 3) + "...";
    out.fields.push_back({f->name, std::move(v), f->hint.text()});
  }
  return out;
}

}  // namespace

std::vector<std::string> inspectableObjects(const Scene& scene) {
  std::vector<std::string> out;
  for (const auto& o : scene.objects())
    if (!o->destroyed() && !o->isTemplate() && carriesBehaviour(*o)) out.push_back(o->path());
  return out;
}

std::vector<InspectedComponent> inspect(const GameObject& object) {
  std::vector<InspectedComponent> out;
  // Two passes instead of a sort keep each group's own order: plain A, behaviour B, plain C come
  // out as B, A, C.
  for (bool behaviours : {true, false})
    for (const auto& c : object.components())
      if (!c->destroyed() && c->typeInfo().isBehaviour == behaviours) out.push_back(describe(*c));
  return out;
}

}  // namespace heist
