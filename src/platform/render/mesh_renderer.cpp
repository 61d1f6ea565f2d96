/*
 * Registers the mesh renderer's fields and manages its material slots. Slots hold shared materials
 * until ownMaterial() puts a private copy in slot 0; ownCopy_ remembers that copy, and both
 * setters clear it so that the next request copies afresh.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/scene/game_object.h"

namespace heist {

HEIST_REGISTER(MeshRenderer) { return MeshRenderer::describeType(); }

TypeInfo MeshRenderer::describeType() {
  return std::move(describe<MeshRenderer>("MeshRenderer")
                       .field("mesh", &MeshRenderer::mesh)
                       .field("model", &MeshRenderer::model)
                       .field("size", &MeshRenderer::size)
                       .unit("units")
                       .field("materials", &MeshRenderer::materials_)
                       .field("enabled", &MeshRenderer::enabled)
                       .field("castShadows", &MeshRenderer::castShadows)
                       .field("receiveShadows", &MeshRenderer::receiveShadows)
                       .field("useLightProbes", &MeshRenderer::useLightProbes)
                       .field("useReflectionProbes", &MeshRenderer::useReflectionProbes)
                       .field("cutByMask", &MeshRenderer::cutByMask)
                       .field("sea", &MeshRenderer::sea));
}

void MeshRenderer::setMaterials(std::vector<MaterialRef> materials) {
  materials_ = std::move(materials);
  ownCopy_ = nullptr;
}

void MeshRenderer::setMaterial(MaterialRef material) {
  if (materials_.empty())
    materials_.push_back(std::move(material));
  else
    materials_[0] = std::move(material);
  ownCopy_ = nullptr;
}

// ownsMaterial() also checks that slot 0 still holds the copy, so a replaced slot leads to a new
// one. Keep the reference only briefly: setting a material may release the copy.
Material& MeshRenderer::ownMaterial() {
  if (!ownsMaterial()) {
    MaterialRef from = material();
    // The default is copied too, so that copiedFrom is filled and isCopy() holds in both cases.
    ownCopy_ = from ? from->copy() : Material::make("default")->copy();
    if (materials_.empty())
      materials_.push_back(ownCopy_);
    else
      materials_[0] = ownCopy_;
  }
  return *ownCopy_;
}

bool MeshRenderer::visible() const { return enabled && object().activeInHierarchy(); }

}  // namespace heist
