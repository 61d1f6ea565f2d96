// What the physics world reports to behaviours: the record of a contact that began (onContact) and the
// first hit of a ray. Plain values, valid during the call or query that hands them out.
#pragma once

#include "platform/scene/math.h"

namespace heist {

class Collider;
class RigidBody;
class GameObject;

// A contact that began in the last physics step, as seen by one of the two objects.
struct Contact {
  Collider* thisCollider = nullptr;  // the receiving object's collider that was touched
  Collider* collider = nullptr;      // the other collider
  GameObject* object = nullptr;      // the other collider's object
  RigidBody* body = nullptr;         // the other collider's rigid body, null for static colliders
  // This body's velocity minus the other's at the moment of impact, before the contact was resolved
  // (units per second). Its length is how hard the two met.
  Vec3 relativeVelocity{0.0f};
  Vec3 point{0.0f};   // world position of the first contact point
  Vec3 normal{0.0f};  // unit, pointing from the other collider toward this one
};

struct RaycastHit {
  Collider* collider = nullptr;
  RigidBody* body = nullptr;     // the collider's rigid body, null for static colliders
  GameObject* object = nullptr;  // the collider's object
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;  // from the ray's origin, units
};

}  // namespace heist
