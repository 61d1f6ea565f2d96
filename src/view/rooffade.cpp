#include "view/rooffade.h"

#include <algorithm>

#include "platform/render/mesh_renderer.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(rooffade) {
  return std::move(describe<rooffade>("rooffade").field("fadeHeight", &rooffade::fadeHeight).above(0).unit("units"));
}

void rooffade::onStart() { rest_ = object().position().y; }

void rooffade::onFrame() {
  const float lift = object().position().y - rest_;
  amount_ = std::clamp(1.0f - lift / fadeHeight, 0.0f, 1.0f);
  MeshRenderer* r = object().get<MeshRenderer>();
  if (r == nullptr) return;
  // Whole, the roof draws with the shared material of its house's colours; rising, with a see-through copy
  // of it of its own; gone, not at all.
  r->enabled = amount_ > 0.01f;
  if (amount_ >= 0.999f && !r->ownsMaterial()) return;
  r->ownMaterial().colour.w = amount_ >= 0.999f ? 1.0f : amount_;
}

}  // namespace heist
