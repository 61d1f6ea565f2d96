// Questions asked of the physics world: ray casts with a layer mask.
#include <algorithm>
#include <cassert>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_detail.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/soft_row_solver.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

using namespace physics_detail;

// --- Queries ---

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  uint32_t mask = kAllLayers;
  bool hitTriggers = false;
  Collider* collider = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
    int kind = co->getUserIndex();
    if (kind == kForeign) return false;
    if (kind == kTrigger && !hitTriggers) return false;
    // An object of one collider on a masked-out layer is passed over before the ray meets its shape
    // (the ground ray starts inside the robber, whose parts it ignores). A compound body's colliders
    // may lie on different layers: those are sorted out hit by hit.
    if (!co->getCollisionShape()->isCompound()) {
      Collider* c = colliderOf(co, -1);
      if (c == nullptr || !((mask >> c->object().layer()) & 1u)) return false;
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = colliderOf(r.m_collisionObject, child);
    if (c == nullptr || !((mask >> c->object().layer()) & 1u)) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask) {
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0) || !isFinite(origin)) return std::nullopt;
  float reach = std::min(maxDistance, 1e5f);
  Vec3 dir = direction / len;
  btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
  RayCallback cb(from, to);
  cb.mask = layerMask;
  cb.hitTriggers = settings_.queriesHitTriggers;
  world_->rayTest(from, to, cb);
  if (!cb.hasHit() || cb.collider == nullptr) return std::nullopt;
  RaycastHit hit;
  hit.collider = cb.collider;
  hit.body = cb.collider->attachedRigidBody();
  hit.object = &cb.collider->object();
  hit.point = toGlm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * reach;
  return hit;
}

}  // namespace heist
