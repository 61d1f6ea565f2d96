// What the physics step tells the behaviours: trigger volumes tested after each step, contacts that
// began, joints that broke, delivered in their fixed order; and zone exits of colliders destroyed in a frame.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_detail.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/shape_overlap.h"
#include "platform/physics/soft_row_solver.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

using namespace physics_detail;

namespace {

struct CandidateCollector : btBroadphaseAabbCallback {
  std::vector<btCollisionObject*>* out;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* other = nullptr;
  std::vector<Collider*>* out = nullptr;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() >= 0) return 0;
    bool otherIsFirst = w0->getCollisionObject() == other;
    Collider* c = colliderOf(other, otherIsFirst ? index0 : index1);
    if (c && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
    return 0;
  }
};

}  // namespace

void PhysicsWorld::updateTriggers(float seconds) {
  insideNow_.clear();
  memoNow_.clear();
  memoHitsNow_.clear();
  // A collision object's stamp names it in the memo: an object made anew (where an old one was, perhaps)
  // and a body whose shape was rebuilt get a new one.
  auto stampOf = [this](btCollisionObject* o) {
    if (o->getUserIndex3() < 0) o->setUserIndex3(nextStamp_++);
    return o->getUserIndex3();
  };
  auto before = [](const TriggerMemo& m, int trigger, int other) {
    return m.triggerStamp != trigger ? m.triggerStamp < trigger : m.otherStamp < other;
  };
  for (Collider* t : triggers_) {
    if (t->destroyed() || !t->own_) continue;
    btCollisionObject* zone = t->own_.get();
    if (t->body_ && t->body_->inWorld_) {
      btTransform local(toBt(t->bodyRotation_), toBt(t->bodyOffset_));
      btTransform now = t->body_->body_->getWorldTransform() * local;
      // The trigger of a body at rest stays put, and so do its bounds in the broadphase.
      if (!(now == zone->getWorldTransform())) {
        zone->setWorldTransform(now);
        world_->updateSingleAabb(zone);
      }
    }
    btVector3 lo, hi;
    zone->getCollisionShape()->getAabb(zone->getWorldTransform(), lo, hi);
    btVector3 grow(maxMove_, maxMove_, maxMove_);
    candidates_.clear();
    CandidateCollector collect;
    collect.out = &candidates_;
    broadphase_->aabbTest(lo - grow, hi + grow, collect);
    const int zoneStamp = stampOf(zone);
    const std::array<float, 12> zonePose = poseKey(zone->getWorldTransform());
    for (btCollisionObject* co : candidates_) {
      int kind = co->getUserIndex();
      if (kind != kBody && kind != kStatic) continue;
      if (kind == kBody && static_cast<RigidBody*>(co->getUserPointer()) == t->body_) continue;
      if (kind == kStatic && t->body_ == nullptr) continue;  // two fixed things never meet
      touched_.clear();
      const int otherStamp = stampOf(co);
      const std::array<float, 12> otherPose = poseKey(co->getWorldTransform());
      auto seen = std::lower_bound(memo_.begin(), memo_.end(), zoneStamp,
                                   [&](const TriggerMemo& m, int) { return before(m, zoneStamp, otherStamp); });
      if (seen != memo_.end() && seen->triggerStamp == zoneStamp && seen->otherStamp == otherStamp &&
          seen->triggerPose == zonePose && seen->otherPose == otherPose) {
        // Neither has moved nor changed shape since the last pass (a shape rebuilt or an object made anew
        // has a new stamp): what was inside still is, and nothing else.
        touched_.assign(memoHits_.begin() + seen->first, memoHits_.begin() + seen->first + seen->count);
      } else {
        // Bounds (now, not the broadphase's of the last substep) that do not meet cannot overlap; the slack
        // keeps pairs that only just touch for the exact test.
        btVector3 olo, ohi;
        co->getCollisionShape()->getAabb(co->getWorldTransform(), olo, ohi);
        const btVector3 slack(1e-3f, 1e-3f, 1e-3f);
        if (TestAabbAgainstAabb2(lo - slack, hi + slack, olo, ohi)) {
          // One shape of a few simple kinds on each side (not a body of several colliders) is answered by
          // plain geometry unless the two only just touch; Bullet's pair test gives every other answer.
          const btCollisionShape* otherShape = co->getCollisionShape();
          Overlap quick = otherShape->isCompound() ? Overlap::Unsure
                                                   : quickOverlap(*zone->getCollisionShape(), zone->getWorldTransform(),
                                                                  *otherShape, co->getWorldTransform());
          if (quick == Overlap::Yes) {
            if (Collider* c = colliderOf(co, -1)) touched_.push_back(c);
          } else if (quick == Overlap::Unsure) {
            OverlapCollector overlap;
            overlap.other = co;
            overlap.out = &touched_;
            world_->contactPairTest(zone, co, overlap);
          }
        }
      }
      memoNow_.push_back(
          {zoneStamp, otherStamp, zonePose, otherPose, uint32_t(memoHitsNow_.size()), uint32_t(touched_.size())});
      memoHitsNow_.insert(memoHitsNow_.end(), touched_.begin(), touched_.end());
      for (Collider* c : touched_) {
        if (c->destroyed() || !layersCollide(t->object().layer(), c->object().layer())) continue;
        insideNow_.push_back({t->serial_, c->serial_, Ref<Collider>(t), Ref<Collider>(c)});
      }
    }
  }
  std::sort(memoNow_.begin(), memoNow_.end(),
            [&](const TriggerMemo& a, const TriggerMemo& b) { return before(a, b.triggerStamp, b.otherStamp); });
  memo_.swap(memoNow_);
  memoHits_.swap(memoHitsNow_);
  std::sort(insideNow_.begin(), insideNow_.end());
  insideNow_.erase(std::unique(insideNow_.begin(), insideNow_.end(),
                               [](const Inside& a, const Inside& b) { return !(a < b) && !(b < a); }),
                   insideNow_.end());
  // Entries and exits in the order of the pairs.
  size_t i = 0, k = 0;
  while (i < inside_.size() || k < insideNow_.size()) {
    if (k == insideNow_.size() || (i < inside_.size() && inside_[i] < insideNow_[k])) {
      zones_.push_back({inside_[i].triggerRef, inside_[i].otherRef, false});
      ++i;
    } else if (i == inside_.size() || insideNow_[k] < inside_[i]) {
      zones_.push_back({insideNow_[k].triggerRef, insideNow_[k].otherRef, true});
      ++k;
    } else {
      ++i;
      ++k;
    }
  }
  inside_.swap(insideNow_);
}

// --- Contacts ---

void PhysicsWorld::manifoldStarted(btPersistentManifold* m) { watch_.push_back(m); }

void PhysicsWorld::manifoldEnded(btPersistentManifold* m) {
  auto it = std::find(watch_.begin(), watch_.end(), m);
  if (it != watch_.end()) watch_.erase(it);
}

void PhysicsWorld::beforeSolve(float h) {
  // A manifold's contact begins in the substep in which its bodies meet: a point at or below zero
  // distance, or one they close within this substep at the speed they come in with (the solver treats
  // it as a contact now). Points that only lie within Bullet's breaking margin do not count, so bodies
  // resting near each other stay quiet.
  size_t keep = 0;
  for (size_t i = 0; i < watch_.size(); ++i) {
    btPersistentManifold* m = watch_[i];
    btVector3 rel = incomingVelocity(m->getBody0()) - incomingVelocity(m->getBody1());
    int touching = -1;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      btScalar closing = std::max(btScalar(0), -rel.dot(pt.m_normalWorldOnB));
      if (pt.getDistance() <= closing * h) {
        touching = p;
        break;
      }
    }
    if (touching < 0) {
      watch_[keep++] = m;
      continue;
    }
    const btManifoldPoint& pt = m->getContactPoint(touching);
    Collider* a = colliderOf(m->getBody0(), pt.m_index0);
    Collider* b = colliderOf(m->getBody1(), pt.m_index1);
    if (a == nullptr || b == nullptr) continue;
    contacts_.push_back({Ref<Collider>(a), Ref<Collider>(b), toGlm(rel),
                         toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                         toGlm(pt.m_normalWorldOnB)});
  }
  watch_.resize(keep);
}

// --- Events ---

void PhysicsWorld::forEachListener(Scene& scene, Collider& c, const std::function<void(Component&)>& fn) {
  scene.forEachBehaviourOf(c.object(), fn);
  if (RigidBody* rb = c.attachedRigidBody(); rb && &rb->object() != &c.object())
    scene.forEachBehaviourOf(rb->object(), fn);
}

void PhysicsWorld::deliverZone(Collider& trigger, Collider& other, bool entered) {
  if (entered) {
    forEachListener(scene_, trigger, [&](Component& b) { b.onZoneEntered(other); });
    forEachListener(scene_, other, [&](Component& b) { b.onZoneEntered(trigger); });
  } else {
    forEachListener(scene_, trigger, [&](Component& b) { b.onZoneExited(other); });
    forEachListener(scene_, other, [&](Component& b) { b.onZoneExited(trigger); });
  }
}

void PhysicsWorld::deliverEvents() {
  for (size_t i = 0; i < zones_.size(); ++i) {
    ZoneEvent e = zones_[i];
    Collider* t = e.trigger.get();
    Collider* o = e.other.get();
    if (t && o) deliverZone(*t, *o, e.entered);
  }
  zones_.clear();
  for (size_t i = 0; i < contacts_.size(); ++i) {
    ContactEvent e = contacts_[i];
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    Contact forA{a, b, &b->object(), b->attachedRigidBody(), e.relativeVelocity, e.point, e.normal};
    forEachListener(scene_, *a, [&](Component& c) { c.onContact(forA); });
    a = e.a.get();
    b = e.b.get();
    if (!a || !b) continue;
    Contact forB{b, a, &a->object(), a->attachedRigidBody(), -e.relativeVelocity, e.point, -e.normal};
    forEachListener(scene_, *b, [&](Component& c) { c.onContact(forB); });
  }
  contacts_.clear();
  for (size_t i = 0; i < broken_.size(); ++i) {
    Joint* j = broken_[i].get();
    if (j == nullptr) continue;
    scene_.forEachBehaviourOf(j->object(), [&](Component& c) { c.onJointBroken(*j); });
    if ((j = broken_[i].get())) scene_.destroy(*j);
  }
  broken_.clear();
}

void PhysicsWorld::frameEnd() {
  // Colliders destroyed this frame leave the triggers they were in now, while both still exist.
  for (size_t i = 0; i < inside_.size();) {
    Collider* t = inside_[i].triggerRef.get();
    Collider* o = inside_[i].otherRef.get();
    bool gone = !t || !o || t->destroyed() || o->destroyed() || t->object().destroyed() || o->object().destroyed();
    if (!gone) {
      ++i;
      continue;
    }
    inside_.erase(inside_.begin() + long(i));
    if (t && o) deliverZone(*t, *o, false);
  }
}

}  // namespace heist
