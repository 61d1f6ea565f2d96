// The see-through sphere: grows to full size while something on the chosen layers stands within 10 units
// straight ahead of the camera, and shrinks to nothing when the view is clear. Its material (the mask
// shader) cuts the hole that keeps the robber visible. On the masking sphere's object.
#pragma once

#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

// A set of layers (bit n: layer n). In scene files a list of layer numbers, [9, 10], or the bits as one
// whole number.
struct LayerMask {
  uint32_t bits = 0;
  bool has(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

template <>
struct FieldCodec<LayerMask> {
  static std::string typeName() { return "layers [n, ...] (each 0 to 31) or a bit mask"; }
  static void read(LayerMask& out, const Json& v, LoadContext& ctx);
  static Json write(const LayerMask& v);
};

class SphereMask : public Behaviour {
  HEIST_COMPONENT(SphereMask)
 public:
  Ref<GameObject> mainCamera;  // the camera's object: the test ray starts there, along its view
  LayerMask layer;             // layers whose colliders block the view

  static constexpr float kRayLength = 10.0f;  // units
  static constexpr float kFraction = 0.1f;    // of the remaining scale per physics step
  static constexpr Vec3 kFullSize{28.78992f, 24.61538f, 13.21f};

  void onPhysicsStep() override;
};

}  // namespace heist
