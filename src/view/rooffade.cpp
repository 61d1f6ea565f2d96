#include "view/rooffade.h"

#include <algorithm>

#include "platform/render/mesh_renderer.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(rooffade) {
  return std::move(describe<rooffade>("rooffade").field("fadeHeight", &rooffade::fadeHeight).above(0).unit("units"));
}

void rooffade::makeCopy() {
  if (faded_ || object().isTemplate()) return;
  if (MeshRenderer* r = object().get<MeshRenderer>()) {
    MaterialRef from = r->material();
    faded_ = from ? from->copy() : Material::make("default")->copy();
  }
}

// The see-through copy is made with the scene: a roof starts when its house comes into play, in the middle
// of a round.
void rooffade::onAttach() { makeCopy(); }

void rooffade::onStart() {
  rest_ = object().position().y;
  makeCopy();  // a renderer added after the fade, in code
}

void rooffade::onFrame() {
  const float lift = object().position().y - rest_;
  amount_ = std::clamp(1.0f - lift / fadeHeight, 0.0f, 1.0f);
  MeshRenderer* r = object().get<MeshRenderer>();
  if (r == nullptr) return;
  // Whole, the roof draws with the shared material of its house's colours; rising, with a see-through copy
  // of it of its own; gone, not at all.
  r->enabled = amount_ > 0.01f;
  const bool fading = r->material() != nullptr && r->material() == faded_;
  if (amount_ >= 0.999f) {
    if (fading && fadedFrom_)
      r->setMaterial(fadedFrom_);
    else if (fading)
      faded_->colour.w = 1.0f;  // it had no material of its own to go back to: the copy stays, whole
    return;
  }
  if (!fading) {
    MaterialRef from = r->material();
    if (!faded_) faded_ = std::make_shared<Material>();  // a roof added after the start
    // Refilled in place: the copy's texts keep their room, so a rise allocates nothing.
    if (from) {
      *faded_ = *from;
      faded_->copiedFrom = from->isCopy() ? from->copiedFrom : from->name;
    }
    fadedFrom_ = std::move(from);
    r->setMaterial(faded_);
  }
  faded_->colour.w = amount_;
}

}  // namespace heist
