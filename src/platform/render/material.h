// A material: the colour and shading a mesh renderer draws with. Declared by name in the scene file's
// "materials" section and shared by every renderer that names it; the scene's Materials system owns the
// table, renderers and behaviours hold MaterialRefs (shared pointers), and a renderer's own copy lives as
// long as something refers to it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/math.h"
#include "platform/scene/scene_system.h"

namespace heist {

enum class Shader {
  Standard,     // lit by the sun, casts and takes shadows as its renderer says
  Unlit,        // flat colour
  Transparent,  // lit, blended by the colour's alpha
  Mask,         // draws nothing itself; cuts a see-through hole in what lies behind (the view-clearing sphere)
};
std::vector<std::pair<Shader, const char*>> enumNames(Shader);

// What a surface is to the player, for its shading: the ground walked on (soft, varied in colour), a wall
// or prop (darker toward its foot, a lit top), a character (rimmed with light so it stands out). "auto"
// takes it from the object: the tag "Ground" is ground, the tag "Player" a character, the rest walls.
enum class Surface { Auto, Ground, Wall, Character };
std::vector<std::pair<Surface, const char*>> enumNames(Surface);

class Material;
// Shared by default: two renderers that hold the same MaterialRef draw with one material, and a change of
// its colour shows on both. Compare with == for "the same material".
using MaterialRef = std::shared_ptr<Material>;

class Material {
 public:
  std::string name;
  Vec4 colour{1.0f};  // red, green, blue, alpha, each 0 to 1
  Shader shader = Shader::Standard;
  Surface surface = Surface::Auto;
  // The material this one was copied from (MeshRenderer::ownMaterial), or none for a scene material.
  std::string copiedFrom;

  static MaterialRef make(std::string name, Vec4 colour = Vec4(1.0f), Shader shader = Shader::Standard);
  // A separate material with the same values; changing it leaves this one alone.
  MaterialRef copy() const;
  bool isCopy() const { return !copiedFrom.empty(); }
};

// The scene's material table, read from the scene file's top-level "materials" section before any object:
//   "materials": {
//     "brickRed":   {"colour": "#b5452c"},
//     "glass":      {"colour": [1, 1, 1, 0.3], "shader": "transparent"},
//     "police":     {"colour": "#1d3a8a", "surface": "character"},
//     "roofBlue":   "#3060c0"                       (a colour alone: a standard material)
//   }
// One per scene, made with it.
class Materials : public SceneSystem {
 public:
  explicit Materials(Scene& scene) {}
  static Materials* of(const Scene& scene);

  void configure(const nlohmann::json& section, LoadContext& ctx) override;
  // The material of that name, or none.
  MaterialRef find(std::string_view name) const;
  // Adds (or replaces) a material under its name; for scenes built in code.
  void add(MaterialRef material);
  std::vector<std::string> names() const;

 private:
  std::map<std::string, MaterialRef, std::less<>> table_;
};

// In scene files a material is named: "brickRed". An unknown name is a load error at the value's path.
template <>
struct FieldCodec<MaterialRef> {
  static std::string typeName() { return "material (a name from the scene's \"materials\", or a colour \"#rrggbb\")"; }
  static void read(MaterialRef& out, const Json& v, LoadContext& ctx);
  // The name; a renderer's own copy as {"copyOf": name, "colour": [...]}.
  static Json write(const MaterialRef& v);
};

}  // namespace heist
