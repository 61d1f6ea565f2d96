/*
 * Turns layer sets into scene data and back, and each physics step casts one ray over those layers
 * to ease the sphere's scale toward full size or zero. Without a camera the scale stays as it is.
 */
#include "view/SphereMask.h"

#include "platform/physics/physics_world.h"

namespace heist {

void FieldCodec<LayerMask>::read(LayerMask& out, const Json& v, LoadContext& ctx) {
  if (v.is_number_integer()) {
    const auto x = v.get<int64_t>();
    if (x < 0 || x > 0xFFFFFFFFll) ctx.fail("a layer mask as a number must be 0 to 4294967295");
    out.bits = static_cast<uint32_t>(x);
    return;
  }
  if (!v.is_array()) ctx.fail("expected a list of layer numbers, such as [9, 10], or a bit mask");
  // Cleared first, so bits already in the mask do not survive; [9, 10] then gives 512 + 1024 =
  // 1536, and a repeated number changes nothing.
  out.bits = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    auto g = ctx.enter(i);
    if (!v[i].is_number_integer()) ctx.fail("expected a layer number, 0 to 31");
    const auto n = v[i].get<int64_t>();
    if (n < 0 || n > 31) ctx.fail("layer " + std::to_string(n) + " is out of range: layers are 0 to 31");
    out.bits |= 1u << n;
  }
}

// The list form is written whichever form was read: a mask given as 1536 comes back as [9, 10].
Json FieldCodec<LayerMask>::write(const LayerMask& v) {
  Json list = Json::array();
  for (int n = 0; n < 32; ++n)
    if (v.has(n)) list.push_back(n);
  return list;
}

HEIST_REGISTER(SphereMask) {
  return describe<SphereMask>("SphereMask")
      .field("mainCamera", &SphereMask::mainCamera)
      .field("layer", &SphereMask::layer);
}

void SphereMask::onPhysicsStep() {
  GameObject* cam = mainCamera.get();
  if (cam == nullptr) return;
  const bool blocked = physicsOf(scene()).raycast(cam->position(), cam->forward(), kRayLength, layer.bits).has_value();
  const Vec3 goal = blocked ? kFullSize : Vec3(0.0f);
  const Vec3 s = object().localScale();
  object().setLocalScale(s + (goal - s) * kFraction);
}

}  // namespace heist
