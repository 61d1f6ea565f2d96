/*
 * Builds materials, keeps them in a table by name, and converts between a material reference and
 * its scene file form. configure() fills the table from the scene's section, and the codec's
 * read() later looks names up in it, so the section must be loaded before anything that names a
 * material. Everyone who looks up a name gets the same shared object.
 */
#include "platform/render/material.h"

#include "platform/scene/name_list.h"
#include "platform/scene/scene.h"

namespace heist {

// The unnamed parameter carries no value; its type alone selects the overload.
std::vector<std::pair<Shader, const char*>> enumNames(Shader) {
  return {{Shader::Standard, "standard"},
          {Shader::Unlit, "unlit"},
          {Shader::Transparent, "transparent"},
          {Shader::Mask, "mask"}};
}

std::vector<std::pair<Surface, const char*>> enumNames(Surface) {
  return {
      {Surface::Auto, "auto"}, {Surface::Ground, "ground"}, {Surface::Wall, "wall"}, {Surface::Character, "character"}};
}

MaterialRef Material::make(std::string name, Vec4 colour, Shader shader) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->colour = colour;
  m->shader = shader;
  return m;
}

MaterialRef Material::copy() const {
  auto m = std::make_shared<Material>(*this);
  // A copy of a copy keeps the first source's name: copying \"brickRed\" twice over still gives
  // \"brickRed\". isCopy() tests this string, so the source needs a name for its copy to count as
  // one.
  m->copiedFrom = isCopy() ? copiedFrom : name;
  return m;
}

static const SceneSystemRegistrar materialsRegistrar{
    {"materials", "materials", {}, [](Scene& scene) { return std::make_unique<Materials>(scene); }}};

Materials* Materials::of(const Scene& scene) { return scene.system<Materials>(); }

void Materials::configure(const Json& section, LoadContext& ctx) {
  if (!section.is_object()) ctx.fail("expected an object of material names and their settings");
  for (auto& [name, value] : section.items()) {
    auto g = ctx.enter(name);
    MaterialRef m = Material::make(name);
    if (value.is_string() || value.is_array()) {
      FieldCodec<Vec4>::read(m->colour, value, ctx);
    } else if (value.is_object()) {
      for (auto& [key, v] : value.items()) {
        auto g2 = ctx.enter(key);
        if (key == "colour")
          FieldCodec<Vec4>::read(m->colour, v, ctx);
        else if (key == "shader")
          FieldCodec<Shader>::read(m->shader, v, ctx);
        else if (key == "surface")
          FieldCodec<Surface>::read(m->surface, v, ctx);
        else if (key != "comment")
          ctx.fail("a material has \"colour\", \"shader\" and \"surface\", not \"" + key + "\"");
      }
    } else {
      ctx.fail("expected a material: a colour, or {\"colour\": ..., \"shader\": ...}");
    }
    table_[name] = std::move(m);
  }
}

MaterialRef Materials::find(std::string_view name) const {
  auto it = table_.find(name);
  return it == table_.end() ? nullptr : it->second;
}

// The material must not be null. std::move is only a cast here: the pointer is taken inside the
// assignment, after its name has served as the key.
void Materials::add(MaterialRef material) { table_[material->name] = std::move(material); }

std::vector<std::string> Materials::names() const {
  std::vector<std::string> out;
  for (auto& [name, m] : table_) out.push_back(name);
  return out;
}

void FieldCodec<MaterialRef>::read(MaterialRef& out, const Json& v, LoadContext& ctx) {
  if (v.is_null()) {
    out = nullptr;
    return;
  }
  if (!v.is_string()) ctx.fail("expected " + typeName() + " or null");
  Materials* table = ctx.scene() ? Materials::of(*ctx.scene()) : nullptr;
  // The lines below use table unchecked, so they rely on fail() not returning.
  if (table == nullptr) ctx.fail("materials are named only in a scene file, which declares them under \"materials\"");
  std::string name = v.get<std::string>();
  out = table->find(name);
  // The table is searched first, so a colour already added is reused. The key is the exact text:
  // \"#2C2C34\" and \"#2c2c34\" make two materials.
  if (!out && name.starts_with('#')) {
    // A colour written in place of a name ("#2c2c34") is a plain material of that colour, shared by
    // every renderer that writes the same colour: prefabs can be coloured without the scene's table.
    Vec4 colour;
    FieldCodec<Vec4>::read(colour, v, ctx);
    out = Material::make(name, colour);
    table->add(out);
  }
  if (!out) ctx.fail("no material named \"" + name + "\" (declared: " + listOfNames(table->names()) + ")");
}

// read() takes a string or null, so the object form of a copy is for output only.
Json FieldCodec<MaterialRef>::write(const MaterialRef& v) {
  if (!v) return nullptr;
  if (!v->isCopy()) return v->name;
  return Json{{"copyOf", v->copiedFrom}, {"colour", FieldCodec<Vec4>::write(v->colour)}};
}

}  // namespace heist
