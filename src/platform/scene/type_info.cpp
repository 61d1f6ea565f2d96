#include "platform/scene/type_info.h"

#include <cassert>
#include <stdexcept>

namespace heist {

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
  static TypeRegistry registry;
  return registry;
}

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
