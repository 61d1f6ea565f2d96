// A composed model: a named set of primitive shapes drawn together by one mesh renderer (a car, a fence,
// a police figure). Declared in the scene file's top-level "models" section; the scene's Models system
// owns the table and renderers hold ModelRefs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/math.h"
#include "platform/scene/scene_system.h"

namespace heist {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Plane };
std::vector<std::pair<MeshKind, const char*>> enumNames(MeshKind);

struct ModelPart {
  MeshKind mesh = MeshKind::Box;
  Vec3 size{1.0f};      // units, as MeshRenderer::size
  Vec3 position{0.0f};  // units, relative to the renderer's object
  Quat rotation = kIdentity;
  int slot = 0;  // which of the renderer's material slots it draws with
};

struct ModelDef {
  std::string name;
  std::vector<ModelPart> parts;
  int slotsUsed() const;  // highest slot + 1
};
using ModelRef = std::shared_ptr<const ModelDef>;

//   "models": {
//     "car": [{"mesh": "box", "size": [2, 0.8, 4], "position": [0, 0.6, 0]},
//             {"mesh": "cylinder", "size": [0.7, 0.3, 0.7], "position": [0.9, 0.35, 1.3],
//              "rotation": {"euler": [0, 0, 90]}, "slot": 1}]
//   }
class Models : public SceneSystem {
 public:
  explicit Models(Scene& scene) {}
  static Models* of(const Scene& scene);
  void configure(const nlohmann::json& section, LoadContext& ctx) override;
  ModelRef find(std::string_view name) const;
  void add(ModelDef model);
  std::vector<std::string> names() const;

 private:
  std::map<std::string, ModelRef, std::less<>> table_;
};

// Named in scene files: "car". An unknown name is a load error at the value's path.
template <>
struct FieldCodec<ModelRef> {
  static std::string typeName() { return "model (a name from the scene's \"models\")"; }
  static void read(ModelRef& out, const Json& v, LoadContext& ctx);
  static Json write(const ModelRef& v);
};

}  // namespace heist
