/*
 * Turns the scene's JSON lists of parts into named models and resolves model names to shared,
 * read-only definitions. configure() builds each definition and hands it to add(); the field codec
 * then looks names up through the scene's Models system and writes a reference back as its name.
 * The table must be filled before a field that names a model is read.
 */
#include "platform/render/model.h"

#include "platform/scene/name_list.h"
#include "platform/scene/scene.h"

namespace heist {

std::vector<std::pair<MeshKind, const char*>> enumNames(MeshKind) {
  return {{MeshKind::Box, "box"},
          {MeshKind::Sphere, "sphere"},
          {MeshKind::Capsule, "capsule"},
          {MeshKind::Cylinder, "cylinder"},
          {MeshKind::Plane, "plane"}};
}

// Gaps count too: parts on slots 0 and 3 give 4, and a model without parts gives 0.
int ModelDef::slotsUsed() const {
  int n = 0;
  for (const ModelPart& p : parts) n = std::max(n, p.slot + 1);
  return n;
}

static const SceneSystemRegistrar modelsRegistrar{
    {"models", "models", {}, [](Scene& scene) { return std::make_unique<Models>(scene); }}};

Models* Models::of(const Scene& scene) { return scene.system<Models>(); }

void Models::configure(const Json& section, LoadContext& ctx) {
  if (!section.is_object()) ctx.fail("expected an object of model names and their lists of parts");
  for (auto& [name, parts] : section.items()) {
    auto g = ctx.enter(name);
    if (!parts.is_array() || parts.empty()) ctx.fail("expected a model: a list of one or more parts");
    ModelDef model;
    model.name = name;
    for (size_t i = 0; i < parts.size(); ++i) {
      auto g2 = ctx.enter(i);
      const Json& p = parts[i];
      if (!p.is_object()) ctx.fail("expected a part {\"mesh\", \"size\", \"position\", \"rotation\", \"slot\"}");
      // Keys left out of the JSON keep ModelPart's defaults, so an empty object is a unit box in
      // slot 0.
      ModelPart part;
      for (auto& [key, v] : p.items()) {
        auto g3 = ctx.enter(key);
        if (key == "mesh")
          FieldCodec<MeshKind>::read(part.mesh, v, ctx);
        else if (key == "size")
          FieldCodec<Vec3>::read(part.size, v, ctx);
        else if (key == "position")
          FieldCodec<Vec3>::read(part.position, v, ctx);
        else if (key == "rotation")
          FieldCodec<Quat>::read(part.rotation, v, ctx), part.rotation = normalisedOrIdentity(part.rotation);
        else if (key == "slot") {
          int32_t slot;
          FieldCodec<int32_t>::read(slot, v, ctx);
          // Checked before the value is stored, so a model read here has a slotsUsed() of at most
          // 32.
          if (slot < 0 || slot > 31) ctx.fail("a material slot is a number from 0 to 31");
          part.slot = slot;
        } else if (key != "comment") {
          // A "comment" key is accepted and ignored; other unknown keys are errors, so a misspelt
          // one can't silently leave a default in place.
          ctx.fail("a model part has mesh, size, position, rotation and slot, not \"" + key + "\"");
        }
      }
      model.parts.push_back(part);
    }
    add(std::move(model));
  }
}

ModelRef Models::find(std::string_view name) const {
  auto it = table_.find(name);
  return it == table_.end() ? nullptr : it->second;
}

void Models::add(ModelDef model) {
  // Copied first, because the move below empties the model's own name before the table is indexed.
  std::string name = model.name;
  // A name already present gets the new definition, while ModelRefs handed out earlier keep the
  // old one alive.
  table_[name] = std::make_shared<const ModelDef>(std::move(model));
}

std::vector<std::string> Models::names() const {
  std::vector<std::string> out;
  for (auto& [name, m] : table_) out.push_back(name);
  return out;
}

void FieldCodec<ModelRef>::read(ModelRef& out, const Json& v, LoadContext& ctx) {
  // Null is a valid value meaning no model; write() gives null back for it.
  if (v.is_null()) {
    out = nullptr;
    return;
  }
  if (!v.is_string()) ctx.fail("expected " + typeName() + " or null");
  Models* table = ctx.scene() ? Models::of(*ctx.scene()) : nullptr;
  if (table == nullptr) ctx.fail("models are named only in a scene file, which declares them under \"models\"");
  std::string name = v.get<std::string>();
  out = table->find(name);
  if (!out) ctx.fail("no model named \"" + name + "\" (declared: " + listOfNames(table->names()) + ")");
}

Json FieldCodec<ModelRef>::write(const ModelRef& v) {
  if (!v) return nullptr;
  return v->name;
}

}  // namespace heist
