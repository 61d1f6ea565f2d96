/*
 * Remembers where each direct child lay at start, then checks those heights on every physics step
 * and lifts fallen items back.
 */
#include "houses/lootreturn.h"

#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(lootreturn) {
  return std::move(
      describe<lootreturn>("lootreturn").field("below", &lootreturn::below).field("drop", &lootreturn::drop));
}

void lootreturn::onStart() {
  for (GameObject* item : object().children()) places_.emplace_back(item, item->position());
}

void lootreturn::onPhysicsStep() {
  for (auto& [ref, place] : places_) {
    GameObject* item = ref.get();
    // With the default limit, an item at exactly -3 stays, while one at -3.1 returns.
    if (item == nullptr || item->destroyed() || item->position().y >= below) continue;
    item->setPosition(place + Vec3(0.0f, drop, 0.0f));
    // Otherwise the item would keep its falling speed after the move.
    if (RigidBody* body = item->get<RigidBody>()) {
      body->setVelocity(Vec3(0.0f));
      body->setAngularVelocity(Vec3(0.0f));
    }
  }
}

}  // namespace heist
