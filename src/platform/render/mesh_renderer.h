// Draws a primitive shape or a composed model with a list of material slots. On the object it draws;
// the object owns it. Materials are shared between renderers unless a behaviour asks for its own copy.
#pragma once

#include <vector>

#include "platform/render/material.h"
#include "platform/render/model.h"
#include "platform/scene/component.h"

namespace heist {

class MeshRenderer : public Component {
  HEIST_COMPONENT(MeshRenderer)
 public:
  MeshKind mesh = MeshKind::Box;
  ModelRef model;  // when set, the composed model is drawn instead of `mesh`
  // Units, before the object's scale. Box: edge lengths. Sphere: diameter (x). Capsule and cylinder:
  // diameter (x) and height (y), along the object's y axis. Plane: width (x) and depth (z), facing up.
  Vec3 size{1.0f};
  bool enabled = true;  // drawn at all (the object must be active too)
  bool castShadows = true;
  bool receiveShadows = true;
  bool useLightProbes = true;
  bool useReflectionProbes = true;
  // The view-clearing mask may cut it away (false for what must always show through: the ground the robber
  // stands on, the robber himself).
  bool cutByMask = true;
  // The scene's sea: the renderer draws its sea at this renderer's top surface and in its colour (flat, in
  // tiles over the part in view, hiding all beneath), instead of the shape itself. A scene with no sea
  // renderer gets the renderer's default sea.
  bool sea = false;

  // Material slots: one per part of the mesh that has its own material (a composed model's parts name
  // theirs; a primitive uses slot 0).
  const std::vector<MaterialRef>& materials() const { return materials_; }
  size_t materialCount() const { return materials_.size(); }
  // Replaces every slot. A copy made by ownMaterial() is let go.
  void setMaterials(std::vector<MaterialRef> materials);
  // Slot 0, or none when the renderer has no slot.
  MaterialRef material() const { return materials_.empty() ? nullptr : materials_[0]; }
  // Sets slot 0 (adding it when there is none) to that material itself, shared, not a copy.
  void setMaterial(MaterialRef material);
  // This renderer's own copy of slot 0, made on the first call from the material the slot holds (a white
  // standard material when it holds none) and kept in the slot: changing it leaves every other renderer
  // that shared the original alone. Later calls return the same copy until a material is set again.
  Material& ownMaterial();
  bool ownsMaterial() const { return ownCopy_ != nullptr && !materials_.empty() && materials_[0] == ownCopy_; }

  bool visible() const;  // enabled and its object active in the hierarchy

  static TypeInfo describeType();

 private:
  std::vector<MaterialRef> materials_;
  MaterialRef ownCopy_;
};

}  // namespace heist
