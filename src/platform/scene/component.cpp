/*
 * Answers through the owning object, so object_ must be set before either method is called.
 */
#include "platform/scene/component.h"

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace heist {

Component::~Component() = default;

Scene& Component::scene() const { return object_->scene(); }

bool Component::isActive() const {
  if (!object_->activeInHierarchy()) return false;
  // The isBehaviour flag is what makes this downcast valid.
  if (typeInfo().isBehaviour) return static_cast<const Behaviour*>(this)->enabled();
  return true;
}

}  // namespace heist
