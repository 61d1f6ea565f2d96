/*
 * Registers the light's fields under their scene file names and picks the one light that counts as
 * the sun.
 */
#include "platform/render/light.h"

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(Light) {
  return std::move(describe<Light>("Light")
                       .field("direction", &Light::direction)
                       .field("colour", &Light::colour)
                       .field("intensity", &Light::intensity)
                       .atLeast(0)
                       .field("shadows", &Light::shadows)
                       .field("ambient", &Light::ambient)
                       .field("enabled", &Light::enabled));
}

// When several lights qualify, the order of findAll() decides. Callers must handle null, as every
// light may be disabled or inactive.
Light* Light::sun(const Scene& scene) {
  for (Light* l : scene.findAll<Light>())
    if (l->enabled && l->object().activeInHierarchy()) return l;
  return nullptr;
}

}  // namespace heist
