// What the physics world's files share and nothing else sees: how a Bullet collision object says what
// it stands for, and the small look-ups between Bullet's objects and ours.
#pragma once

#include <array>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"

namespace heist::physics_detail {

// What a Bullet collision object stands for: its user index; the user pointer is the component.
enum Kind : int { kForeign = 0, kBody = 1, kStatic = 2, kTrigger = 3 };

constexpr float kFriction = 0.6f;

inline PhysicsWorld* worldOf(const btCollisionObject* o) {
  switch (o->getUserIndex()) {
    case kBody:
      return &physicsOf(static_cast<RigidBody*>(o->getUserPointer())->scene());
    case kStatic:
      return &physicsOf(static_cast<Collider*>(o->getUserPointer())->scene());
    default:
      return nullptr;
  }
}

// The collider a collision object and a compound child index (or -1) stand for.
inline Collider* colliderOf(const btCollisionObject* o, int child) {
  switch (o->getUserIndex()) {
    case kBody: {
      auto* rb = static_cast<RigidBody*>(o->getUserPointer());
      auto& list = rb->colliders();
      if (list.empty()) return nullptr;
      if (o->getCollisionShape()->isCompound())
        return child >= 0 && size_t(child) < list.size() ? list[child] : nullptr;
      return list.front();
    }
    case kStatic:
    case kTrigger:
      return static_cast<Collider*>(o->getUserPointer());
    default:
      return nullptr;
  }
}

// A pose as plain numbers, to tell whether an object has moved since it was last looked at.
inline std::array<float, 12> poseKey(const btTransform& t) {
  const btMatrix3x3& b = t.getBasis();
  const btVector3& o = t.getOrigin();
  return {b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2], o.x(), o.y(), o.z()};
}

inline btTransform poseOf(const GameObject& o) { return toBt(o.position(), normalisedOrIdentity(o.rotation())); }

inline Vec3 absScale(const GameObject& o) { return glm::abs(o.lossyScale()); }

// Velocity a body comes into this substep with (gravity of the substep not yet added: a contact is
// found up to a substep late, and that velocity is nearer the one at the moment of touching).
inline btVector3 incomingVelocity(const btCollisionObject* o) {
  const btRigidBody* b = btRigidBody::upcast(o);
  return b ? b->getLinearVelocity() : btVector3(0, 0, 0);
}

}  // namespace heist::physics_detail
