// What the physics step tells the behaviours: trigger volumes tested after each step, contacts that
// began, joints that broke, delivered in their fixed order; and zone exits of colliders destroyed in a frame.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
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

// Triggers are tested after each step against the bodies and fixed colliders that may reach them (what
// the broadphase holds within the trigger's bounds grown by the farthest any body moved). A pair where
// neither side has moved nor changed shape since the last pass (a stamp names a collision object, and an
// object made anew or a body whose shape was rebuilt gets a new one) has what it had inside then: only
// pairs with a side that moved are tested, so a scene of resting items in fixed zones costs little.
void PhysicsWorld::updateTriggers(float seconds) {
  const uint64_t pass = ++triggerPass_;
  insideNow_.clear();
  pairsNow_.clear();
  pairHitsNow_.clear();
  moved_.clear();
  auto stampOf = [this](btCollisionObject* o) {
    if (o->getUserIndex3() < 0) o->setUserIndex3(nextStamp_++);
    return o->getUserIndex3();
  };
  // Notes how the object is now on the collider that keeps its notes; true when it moved since the last
  // pass (or was not seen in it). Poses are compared bit for bit.
  auto note = [&](Collider& keeper, btCollisionObject* o, bool byRevision) {
    Collider::Pass& p = keeper.pass_;
    const int stamp = stampOf(o);
    bool moved = p.seen != pass - 1 || p.stamp != stamp;
    if (byRevision) {
      moved = moved || p.revision != o->getUpdateRevisionInternal();
      p.revision = o->getUpdateRevisionInternal();
    } else {
      const std::array<float, 12> pose = poseKey(o->getWorldTransform());
      moved = moved || std::memcmp(pose.data(), p.pose.data(), sizeof pose) != 0;
      p.pose = pose;
    }
    p.seen = pass;
    p.stamp = stamp;
    p.moved = moved;
    return moved;
  };
  auto keeperOf = [](btCollisionObject* o) -> Collider* {
    if (o->getUserIndex() == kBody) {
      auto& list = static_cast<RigidBody*>(o->getUserPointer())->colliders_;
      return list.empty() ? nullptr : list.front();
    }
    return static_cast<Collider*>(o->getUserPointer());
  };
  for (RigidBody* rb : bodies_)
    if (!rb->colliders_.empty() && note(*rb->colliders_.front(), rb->body_.get(), false))
      moved_.push_back(rb->body_.get());
  // A fixed collider moves only by a new pose or shape, which Bullet's update revision counts.
  for (Collider* c : colliders_)
    if (c->own_ && c->own_->getUserIndex() == kStatic && note(*c, c->own_.get(), true)) moved_.push_back(c->own_.get());

  const btVector3 grow(maxMove_, maxMove_, maxMove_);
  // The box around all the moved objects' broadphase boxes: a resting trigger clear of it has no one new.
  btDbvtVolume movedBox = btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(0, 0, 0));
  bool anyMoved = false;
  for (btCollisionObject* co : moved_) {
    auto* proxy = static_cast<btDbvtProxy*>(co->getBroadphaseHandle());
    if (!proxy || !proxy->leaf) continue;
    if (anyMoved)
      Merge(movedBox, proxy->leaf->volume, movedBox);
    else
      movedBox = proxy->leaf->volume;
    anyMoved = true;
  }
  // The trigger being tested, read once for all its candidates (it stays put while they are tested).
  std::optional<PlacedShape> placedZone;
  // The exact test of a trigger and one object; the colliders found inside go to touched_.
  auto test = [&](btCollisionObject* zone, const btVector3& lo, const btVector3& hi, btCollisionObject* co) {
    touched_.clear();
    // Bounds (now, not the broadphase's of the last substep) that do not meet cannot overlap; the slack
    // keeps pairs that only just touch for the exact test.
    btVector3 olo, ohi;
    co->getCollisionShape()->getAabb(co->getWorldTransform(), olo, ohi);
    const btVector3 slack(1e-3f, 1e-3f, 1e-3f);
    if (!TestAabbAgainstAabb2(lo - slack, hi + slack, olo, ohi)) return;
    // One shape of a few simple kinds on each side (not a body of several colliders) is answered by plain
    // geometry unless the two only just touch; Bullet's pair test gives every other answer.
    const btCollisionShape* otherShape = co->getCollisionShape();
    if (!otherShape->isCompound() && !placedZone)
      placedZone.emplace(*zone->getCollisionShape(), zone->getWorldTransform());
    Overlap quick =
        otherShape->isCompound() ? Overlap::Unsure : quickOverlap(*placedZone, *otherShape, co->getWorldTransform());
    if (quick == Overlap::Yes) {
      if (Collider* c = colliderOf(co, -1)) touched_.push_back(c);
    } else if (quick == Overlap::Unsure) {
      OverlapCollector overlap;
      overlap.other = co;
      overlap.out = &touched_;
      world_->contactPairTest(zone, co, overlap);
    }
  };
  auto found = [&](Collider& t, const TriggerPair& pair, Collider* const* hits) {
    pairsNow_.push_back({pair.otherStamp, pair.keep, uint32_t(pairHitsNow_.size()), pair.count});
    const int layer = t.object().layer();
    for (uint32_t k = 0; k < pair.count; ++k) {
      Collider* c = hits[k];  // in touched_ or the last pass's pairHits_, never the list filled here
      pairHitsNow_.push_back(c);
      if (c->destroyed() || !layersCollide(layer, c->object().layer())) continue;
      insideNow_.push_back({t.serial_, c->serial_, Ref<Collider>(&t), Ref<Collider>(c)});
    }
  };
  auto testAndKeep = [&](Collider& t, btCollisionObject* zone, const btVector3& lo, const btVector3& hi,
                         btCollisionObject* co) {
    int kind = co->getUserIndex();
    if (kind != kBody && kind != kStatic) return;
    if (kind == kBody && static_cast<RigidBody*>(co->getUserPointer()) == t.body_) return;
    if (kind == kStatic && t.body_ == nullptr) return;  // two fixed things never meet
    Collider* keeper = keeperOf(co);
    if (keeper == nullptr) return;  // a body without colliders has nothing to be inside
    test(zone, lo, hi, co);
    if (touched_.empty()) return;
    found(t, {stampOf(co), Ref<Collider>(keeper), 0, uint32_t(touched_.size())}, touched_.data());
  };

  for (Collider* t : triggers_) {
    if (t->destroyed() || !t->own_) continue;
    btCollisionObject* zone = t->own_.get();
    const Collider::Pass last = t->pass_;
    const int zoneStamp = stampOf(zone);
    // Seen in the last pass as this same object and not placed anew since (a new pose raises its revision).
    bool still = last.seen == pass - 1 && last.stamp == zoneStamp && last.revision == zone->getUpdateRevisionInternal();
    if (t->body_ && t->body_->inWorld_) {
      // The trigger of a body follows it; one whose body has not moved since the last pass is where it was.
      const auto& list = t->body_->colliders_;
      const Collider::Pass* body = list.empty() ? nullptr : &list.front()->pass_;
      if (!(still && body && body->seen == pass && !body->moved)) {
        btTransform local(toBt(t->bodyRotation_), toBt(t->bodyOffset_));
        btTransform now = t->body_->body_->getWorldTransform() * local;
        // The trigger of a body at rest stays put, and so do its bounds in the broadphase.
        if (!(now == zone->getWorldTransform())) {
          zone->setWorldTransform(now);
          world_->updateSingleAabb(zone);
          still = false;
        }
      }
    }
    Collider::Pass& mine = t->pass_;
    mine.seen = pass;
    mine.stamp = zoneStamp;
    mine.revision = zone->getUpdateRevisionInternal();
    mine.moved = !still;
    const bool zoneMoved = !still;
    btVector3 lo, hi;
    if (still) {
      lo.setValue(last.bounds[0], last.bounds[1], last.bounds[2]);
      hi.setValue(last.bounds[3], last.bounds[4], last.bounds[5]);
    } else {
      zone->getCollisionShape()->getAabb(zone->getWorldTransform(), lo, hi);
      mine.bounds = {lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z()};
    }
    const uint32_t first = uint32_t(pairsNow_.size());
    placedZone.reset();
    if (zoneMoved) {
      // Everything the broadphase holds within reach is tested.
      candidates_.clear();
      CandidateCollector collect;
      collect.out = &candidates_;
      broadphase_->aabbTest(lo - grow, hi + grow, collect);
      for (btCollisionObject* co : candidates_) testAndKeep(*t, zone, lo, hi, co);
    } else {
      // Pairs whose other side stayed put are as they were; objects that moved within reach are tested.
      for (uint32_t i = last.first; i < last.first + last.count; ++i) {
        const TriggerPair& pair = pairs_[i];
        Collider* keeper = pair.keep.get();
        if (keeper && keeper->pass_.seen == pass && !keeper->pass_.moved && keeper->pass_.stamp == pair.otherStamp)
          found(*t, pair, pairHits_.data() + pair.first);
      }
      const btDbvtVolume reach = btDbvtVolume::FromMM(lo - grow, hi + grow);
      if (anyMoved && Intersect(movedBox, reach)) {
        for (btCollisionObject* co : moved_) {
          auto* proxy = static_cast<btDbvtProxy*>(co->getBroadphaseHandle());
          if (proxy && proxy->leaf && Intersect(proxy->leaf->volume, reach)) testAndKeep(*t, zone, lo, hi, co);
        }
      }
    }
    t->pass_.first = first;
    t->pass_.count = uint32_t(pairsNow_.size()) - first;
  }
  pairs_.swap(pairsNow_);
  pairHits_.swap(pairHitsNow_);
  // Mostly in order already (the triggers come in the order they were made, most with one pair).
  if (!std::is_sorted(insideNow_.begin(), insideNow_.end())) std::sort(insideNow_.begin(), insideNow_.end());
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
