// Bodies, colliders and joints entering and leaving the physics world, and the Bullet objects behind
// them: shapes rebuilt, settings applied, constraints made and broken.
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

// --- Bodies ---

RigidBody* PhysicsWorld::ownerOf(const Collider& c) const {
  // The search starts at the collider's own object and climbs, so the nearest body wins. Bodies
  // out of the world are passed over, and their colliders fall to the next one up.
  for (const GameObject* o = &c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = kindCast<RigidBody>(comp.get()); rb && rb->inWorld_) return rb;
  return nullptr;
}

// Leaving the world destroys the broadphase entry with its pairs; entering again makes a new one,
// so contacts form afresh.
void PhysicsWorld::readd(btRigidBody* body) {
  world_->removeRigidBody(body);
  world_->addRigidBody(body);
}

void PhysicsWorld::addBody(RigidBody& rb) {
  if (rb.inWorld_) return;
  GameObject& o = rb.object();
  // The Bullet body survives removeBody and is reused, so only its first entry creates it.
  if (!rb.body_) {
    // Without Bullet's additional damping: the world damps the game's bodies itself (physics_world.cpp).
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, emptyShape_.get(), btVector3(1, 1, 1));
    ci.m_friction = kFriction;
    rb.body_ = std::make_unique<btRigidBody>(ci);
    rb.body_->setUserPointer(&rb);
    rb.body_->setUserIndex(kBody);
    rb.body_->setSleepingThresholds(0.05f, 0.05f);
  }
  btRigidBody* b = rb.body_.get();
  b->setWorldTransform(poseOf(o));
  // Bullet derives a kinematic body's velocity from its interpolation pose to its world pose. A
  // reused body must have both set, or it would seem to sweep in from its old place.
  b->setInterpolationWorldTransform(b->getWorldTransform());
  b->setUserIndex2(o.layer());
  rb.inWorld_ = true;
  rb.applied_ = {};
  // No real mass is negative, so applyBodySettings cannot take its early return and applies every
  // setting.
  rb.applied_.mass = -1;
  bodies_.push_back(&rb);
  writeOrderDirty_ = true;
  // Colliders already in the world that now belong to this body move over to it.
  rb.colliders_.clear();
  for (Collider* c : colliders_) {
    if (ownerOf(*c) != &rb) continue;
    // A trigger keeps its own collision object and follows the body; it does not become part of
    // the body's shape.
    if (c->isTrigger) {
      c->body_ = &rb;
      placeOwnObject(*c);
      continue;
    }
    if (c->own_) world_->removeCollisionObject(c->own_.get());
    c->own_.reset();
    c->ownShape_.reset();
    c->body_ = &rb;
    rb.colliders_.push_back(c);
  }
  // Must precede addRigidBody, which chooses the collision filter by whether the body is static or
  // kinematic.
  rebuildShape(rb);  // also applies mass, flags and damping
  // Brings back the velocities that removeBody saved, so a body taken out and put back moves on.
  b->setLinearVelocity(toBt(rb.savedVelocity_));
  b->setAngularVelocity(toBt(rb.savedAngular_));
  world_->addRigidBody(b);
  b->activate(true);
}

void PhysicsWorld::removeBody(RigidBody& rb) {
  if (!rb.inWorld_) return;
  btRigidBody* b = rb.body_.get();
  // Joints first: no constraint may outlive the body it holds.
  for (Joint* j : joints_)
    if (j->constraint_ && (j->ownUsed_ == &rb || j->connectedUsed_ == &rb)) dropConstraint(*j);
  // Forces still waiting are dropped, so they do not act when the body returns.
  if (rb.forceQueued_) {
    std::erase(forced_, &rb);
    rb.forceQueued_ = false;
  }
  rb.pendingForce_ = Vec3(0.0f);
  rb.pendingTorque_ = Vec3(0.0f);
  rb.savedVelocity_ = toGlm(b->getLinearVelocity());
  rb.savedAngular_ = toGlm(b->getAngularVelocity());
  world_->removeRigidBody(b);
  rb.inWorld_ = false;
  std::erase(bodies_, &rb);
  writeOrderDirty_ = true;
  // The body outlives its shape, so it is pointed at the shared empty one before the real one is
  // freed.
  b->setCollisionShape(emptyShape_.get());
  rb.shape_.reset();
  rb.parts_.clear();
  // Its colliders go to the next body up, or become static.
  std::vector<Collider*> orphans = rb.colliders_;
  rb.colliders_.clear();
  // Triggers are gathered before any is moved, because removeCollider and addCollider change
  // colliders_.
  for (Collider* c : colliders_)
    if (c->body_ == &rb && c->isTrigger) orphans.push_back(c);
  for (Collider* c : orphans) {
    // Cleared first, so removeCollider does not look into the body being removed. inWorld_ is
    // already false, so addCollider's search passes this body over.
    c->body_ = nullptr;
    removeCollider(*c);
    addCollider(*c);
  }
}

void PhysicsWorld::rebuildShape(RigidBody& rb) {
  btRigidBody* b = rb.body_.get();
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  const GameObject& o = rb.object();
  btTransform bodyPose = poseOf(o);
  btTransform toBody = bodyPose.inverse();
  // A lone collider centred on the body's own object needs no compound. parts_ then stays empty,
  // which reshape uses to tell the two layouts apart.
  if (rb.colliders_.size() == 1 && &rb.colliders_[0]->object() == &o && rb.colliders_[0]->center == Vec3(0.0f)) {
    Collider* c = rb.colliders_[0];
    c->scale_ = absScale(o);
    c->applied_.center = c->center;
    c->bodyOffset_ = Vec3(0.0f);
    c->bodyRotation_ = kIdentity;
    shape = c->makeShape(c->scale_);
  } else if (!rb.colliders_.empty()) {
    // Above 8 children the compound gets a bounds tree, so collision tests need not visit every
    // child.
    auto compound = std::make_unique<btCompoundShape>(rb.colliders_.size() > 8);
    for (Collider* c : rb.colliders_) {
      const GameObject& co = c->object();
      c->scale_ = absScale(co);
      // The collider's pose in the body's frame: with an unrotated body at (10, 0, 0), a centre at
      // (11, 2, 0) gives offset (1, 2, 0).
      btTransform local =
          toBody * btTransform(toBt(normalisedOrIdentity(co.rotation())), toBt(co.transformPoint(c->center)));
      c->bodyOffset_ = toGlm(local.getOrigin());
      c->bodyRotation_ = toGlm(local.getRotation());
      parts.push_back(c->makeShape(c->scale_));
      // The compound keeps only a raw pointer to the child, so rb.parts_ must own it for as long
      // as the compound lives.
      compound->addChildShape(local, parts.back().get());
    }
    shape = std::move(compound);
  }
  // addBody sets inWorld_ before the body has a broadphase entry. Testing both leaves the first
  // addRigidBody to addBody.
  bool wasIn = rb.inWorld_ && b->getBroadphaseHandle() != nullptr;
  if (wasIn) world_->removeRigidBody(b);
  // The body gets its new shape before the assignment below frees the old one, and the old
  // compound goes before parts_ frees its children.
  b->setCollisionShape(shape ? shape.get() : emptyShape_.get());
  rb.shape_ = std::move(shape);
  rb.parts_ = std::move(parts);
  b->setUserIndex3(-1);  // a new shape: the trigger memo (physics_events.cpp) tests it afresh
  rb.shapeDirty_ = false;
  rb.applied_.mass = -1;  // inertia follows the shape
  applyBodySettings(rb);
  if (wasIn) world_->addRigidBody(b);
}

// Colliders of a body that moved within it or changed scale, with no collider come or gone (those rebuild at
// once): the shape in use follows them, a child's place updated and a size changed in place, so a collider
// that moves or shrinks every step costs no new shape and no new broadphase entry; its contacts go on.
bool PhysicsWorld::reshape(RigidBody& rb) {
  btRigidBody* b = rb.body_.get();
  // False tells the caller that the shape in use cannot follow and must be rebuilt.
  if (!rb.shape_) return false;
  const GameObject& o = rb.object();
  if (rb.parts_.empty()) {
    // One collider on the body's own object, at its origin: only its scale can have changed.
    if (rb.colliders_.size() != 1 || &rb.colliders_[0]->object() != &o || rb.colliders_[0]->center != Vec3(0.0f))
      return false;
    Collider* c = rb.colliders_[0];
    Vec3 scale = absScale(o);
    if (scale != c->scale_ && !c->resizeShape(*rb.shape_, scale)) return false;
    c->scale_ = scale;
  } else {
    // Parts and colliders are matched by index, in the order rebuildShape added them, so the
    // counts must agree.
    if (!rb.shape_->isCompound() || rb.parts_.size() != rb.colliders_.size()) return false;
    auto* compound = static_cast<btCompoundShape*>(rb.shape_.get());
    btTransform toBody = poseOf(o).inverse();
    // A collider that cannot resize leaves the rest half done: the rebuild that follows makes all anew.
    for (size_t i = 0; i < rb.colliders_.size(); ++i) {
      Collider* c = rb.colliders_[i];
      const GameObject& co = c->object();
      Vec3 scale = absScale(co);
      if (scale != c->scale_) {
        if (!c->resizeShape(*rb.parts_[i], scale)) return false;
        c->scale_ = scale;
      }
      btTransform local =
          toBody * btTransform(toBt(normalisedOrIdentity(co.rotation())), toBt(co.transformPoint(c->center)));
      c->bodyOffset_ = toGlm(local.getOrigin());
      c->bodyRotation_ = toGlm(local.getRotation());
      // The false puts off recomputing the compound's bounds, which is done once after the loop.
      compound->updateChildTransform(int(i), local, false);
    }
    compound->recalculateLocalAabb();
  }
  rb.shapeDirty_ = false;
  b->setUserIndex3(-1);   // a new shape for the trigger memo (physics_events.cpp)
  rb.applied_.mass = -1;  // inertia follows the shape
  applyBodySettings(rb);
  if (rb.inWorld_ && b->getBroadphaseHandle()) world_->updateSingleAabb(b);
  return true;
}

void PhysicsWorld::applyBodySettings(RigidBody& rb) {
  btRigidBody* b = rb.body_.get();
  auto& a = rb.applied_;
  // Bullet takes a mass of 0 as immovable, so a dynamic body keeps at least this much.
  float mass = std::max(rb.mass, 1e-4f);
  // A negative applied mass means nothing is in force to compare with, so that is not counted as a
  // switch.
  bool kinematicChanged = a.mass >= 0 && a.kinematic != rb.isKinematic;
  // Returning here also skips the activate below, so unchanged settings do not wake a sleeping
  // body.
  if (a.mass == mass && !kinematicChanged && a.gravity == rb.useGravity && a.freeze == rb.freezeRotation &&
      a.drag == rb.drag && a.angularDrag == rb.angularDrag)
    return;
  // A body changes between dynamic and kinematic out of the world, so its pairs form afresh.
  bool out = kinematicChanged && rb.inWorld_ && b->getBroadphaseHandle() != nullptr;
  if (out) world_->removeRigidBody(b);
  if (rb.isKinematic) {
    b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setMassProps(0, btVector3(0, 0, 0));
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    if (rb.shape_) rb.shape_->calculateLocalInertia(mass, inertia);
    // A solid ball has inertia 0.4 m r^2, so radius 0.5 gives 0.1 m, or 1 for mass 10. With zero
    // inertia Bullet would not let the body turn at all.
    if (!rb.shape_ || inertia.isZero()) inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5-radius ball
    b->setMassProps(mass, inertia);
  }
  if (rb.useGravity) {
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(toBt(settings_.gravity));
  } else {
    // The flag stops addRigidBody from giving the body the world's gravity again.
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  // Bullet takes damping as the share of speed lost in one second. A drag of 1 becomes 1 - 1/e,
  // about 0.632, and leaves 0.368 of the speed after a second; a negative drag counts as 0.
  auto damping = [](float perSecond) { return std::clamp(1.0f - std::exp(-std::max(perSecond, 0.0f)), 0.0f, 1.0f); };
  b->setDamping(damping(rb.drag), damping(rb.angularDrag));
  b->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
  // setMassProps changes only the local inertia; this carries it over to world axes at the current
  // rotation.
  b->updateInertiaTensor();
  if (out) world_->addRigidBody(b);
  // activate leaves a disabled-deactivation or disabled-simulation state as it is; forcing
  // replaces it.
  if (kinematicChanged) b->forceActivationState(ACTIVE_TAG);
  b->activate(true);
  a.mass = mass;
  a.kinematic = rb.isKinematic;
  a.gravity = rb.useGravity;
  a.freeze = rb.freezeRotation;
  a.drag = rb.drag;
  a.angularDrag = rb.angularDrag;
}

void PhysicsWorld::teleport(RigidBody& rb) {
  if (!rb.inWorld_) return;
  btRigidBody* b = rb.body_.get();
  btTransform t = poseOf(rb.object());
  b->setWorldTransform(t);
  if (!rb.isKinematic) b->setInterpolationWorldTransform(t);  // a kinematic body's move is its velocity
  b->activate(true);
  world_->updateSingleAabb(b);
  // Solid colliders move with the body's shape, but its triggers are separate collision objects
  // and must be placed by hand.
  for (Collider* c : triggers_)
    if (c->body_ == &rb) placeOwnObject(*c);
}

// --- Colliders ---

void PhysicsWorld::makeOwnObject(Collider& c) {
  c.scale_ = absScale(c.object());
  c.ownShape_ = c.makeShape(c.scale_);
  c.own_ = std::make_unique<btCollisionObject>();
  c.boundsKnown_ = false;  // its first bounds, from being added, lack the contact margin of a step's
  c.own_->setCollisionShape(c.ownShape_.get());
  // Here the user pointer is a Collider, while addBody stores a RigidBody. The user index tells
  // which, so it must be checked before casting.
  c.own_->setUserPointer(&c);
  c.own_->setUserIndex(c.isTrigger ? kTrigger : kStatic);
  c.own_->setUserIndex2(c.object().layer());
  c.own_->setFriction(kFriction);
  // Overlaps are still detected, but nothing is pushed.
  if (c.isTrigger) c.own_->setCollisionFlags(c.own_->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  placeOwnObject(c);
}

void PhysicsWorld::placeOwnObject(Collider& c) {
  if (!c.own_) return;
  const GameObject& o = c.object();
  btTransform t(toBt(normalisedOrIdentity(o.rotation())), toBt(o.transformPoint(c.center)));
  if (c.body_ && c.body_->inWorld_) {
    // Moves with the body: keep its place in the body's frame.
    btTransform local = c.body_->body_->getWorldTransform().inverse() * t;
    c.bodyOffset_ = toGlm(local.getOrigin());
    c.bodyRotation_ = toGlm(local.getRotation());
  }
  c.own_->setWorldTransform(t);
  // There is no broadphase entry yet when makeOwnObject calls this; the bounds then come from
  // adding the object to the world.
  if (c.own_->getBroadphaseHandle()) world_->updateSingleAabb(c.own_.get());
}

void PhysicsWorld::addCollider(Collider& c) {
  if (c.inWorld_) return;
  // Given once and kept when the collider is taken out and added again, as happens on a change of
  // body or scale.
  if (c.serial_ == 0) c.serial_ = nextSerial_++;
  c.inWorld_ = true;
  c.applied_.center = c.center;
  c.applied_.enabled = c.enabled;
  c.applied_.trigger = c.isTrigger;
  c.applied_.key = c.shapeKey();
  colliders_.push_back(&c);
  RigidBody* rb = ownerOf(c);
  c.body_ = rb;
  if (c.isTrigger) {
    makeOwnObject(c);
    world_->addCollisionObject(c.own_.get());
    triggers_.push_back(&c);
  } else if (rb) {
    rb->colliders_.push_back(&c);
    rebuildShape(*rb);
  } else {
    makeOwnObject(c);
    world_->addCollisionObject(c.own_.get());
  }
}

void PhysicsWorld::removeCollider(Collider& c) {
  if (!c.inWorld_) return;
  if (c.own_) {
    // The world holds a raw pointer, so the object leaves it before being freed.
    world_->removeCollisionObject(c.own_.get());
    c.own_.reset();
    c.ownShape_.reset();
  }
  std::erase(triggers_, &c);
  if (c.body_ && !c.isTrigger &&
      std::find(c.body_->colliders_.begin(), c.body_->colliders_.end(), &c) != c.body_->colliders_.end()) {
    std::erase(c.body_->colliders_, &c);
    // Done after the erase, so the new shape leaves this collider out.
    if (c.body_->inWorld_) rebuildShape(*c.body_);
  }
  c.body_ = nullptr;
  c.inWorld_ = false;
  std::erase(colliders_, &c);
}

void PhysicsWorld::colliderMoved(Collider& c) {
  if (!c.inWorld_) return;
  // Covers static colliders and triggers without a body, which stand in the world on their own.
  if (c.own_ && !(c.isTrigger && c.body_)) {
    // The scale is built into the shape, so a new scale needs a new object, while a mere move only
    // places the old one.
    if (absScale(c.object()) != c.scale_) {
      removeCollider(c);
      addCollider(c);
      return;
    }
    placeOwnObject(c);
  } else if (c.body_) {
    if (c.isTrigger)
      placeOwnObject(c);
    else
      c.body_->shapeDirty_ = true;
  }
}

// --- Joints ---

void PhysicsWorld::addJoint(Joint& j) {
  // Makes repeated adding harmless. Only the list changes here; syncJoints builds the constraint.
  if (j.registered_) return;
  j.registered_ = true;
  joints_.push_back(&j);
}

void PhysicsWorld::removeJoint(Joint& j) {
  if (!j.registered_) return;
  dropConstraint(j);
  j.registered_ = false;
  std::erase(joints_, &j);
}

RigidBody* PhysicsWorld::bodyOf(const Joint& j) const {
  // Only the joint's own object is searched, unlike ownerOf, which climbs to the parents.
  for (auto& comp : j.object().components())
    if (auto* rb = kindCast<RigidBody>(comp.get()); rb && rb->inWorld_) return rb;
  return nullptr;
}

void PhysicsWorld::dropConstraint(Joint& j) {
  if (!j.constraint_) return;
  // Bullet keeps a raw pointer to the constraint, so it is taken out before being destroyed.
  world_->removeConstraint(j.constraint_.get());
  j.constraint_.reset();
  j.ownUsed_ = nullptr;
  j.connectedUsed_ = nullptr;
}

void PhysicsWorld::buildConstraint(Joint& j, RigidBody& own, RigidBody* connected) {
  const btTransform& ta = own.body_->getWorldTransform();
  btTransform tb = connected ? connected->body_->getWorldTransform() : btTransform::getIdentity();
  // Bullet poses carry no scale, so it is multiplied in: an anchor of (0, 1, 0) on an object
  // scaled by 2 lies 2 units out.
  btVector3 anchorA = toBt(j.anchor * absScale(own.object()));
  btVector3 anchorB;
  if (j.autoConfigureConnectedAnchor) {
    // Both anchors are the same world point at this moment, so the joint starts without linear
    // error.
    anchorB = tb.inverse() * (ta * anchorA);
    Vec3 s = connected ? absScale(connected->object()) : Vec3(1.0f);
    Vec3 local = toGlm(anchorB);
    // Stored with the scale divided out, so the other branch would multiply back to the same
    // point. An axis of zero scale gives 0 instead of a division by zero.
    j.connectedAnchor = Vec3(s.x > 0 ? local.x / s.x : 0, s.y > 0 ? local.y / s.y : 0, s.z > 0 ? local.z / s.z : 0);
  } else {
    anchorB = toBt(j.connectedAnchor * (connected ? absScale(connected->object()) : Vec3(1.0f)));
  }
  btQuaternion frameA = toBt(j.frame());
  // Makes both joint frames coincide in the world now, so the relative rotation starts as
  // identity. Limits and drive targets count from this pose, and each rebuild makes the current
  // pose the new rest.
  btQuaternion frameB = tb.getRotation().inverse() * ta.getRotation() * frameA;
  j.constraint_ = std::make_unique<JointConstraint>(*own.body_, connected ? connected->body_.get() : nullptr, anchorA,
                                                    anchorB, frameA, frameB);
  j.constraint_->setOverrideNumSolverIterations(settings_.jointSolverIterations);
  // Filled with the same values as in syncJoints, so its comparison right after a build finds no
  // difference.
  j.fillParams(j.constraint_->params);
  j.constraint_->params.breakForce = j.breakForce;
  j.constraint_->params.breakTorque = j.breakTorque;
  j.constraint_->params.erp = settings_.jointErp;
  // The second argument turns off collisions between the two joined bodies.
  world_->addConstraint(j.constraint_.get(), !j.enableCollision);
  j.ownUsed_ = &own;
  j.connectedUsed_ = connected;
  j.connectedHandle_ = j.connectedBody.handle();
  j.reconnect_ = false;
  own.body_->activate(true);
  if (connected) connected->body_->activate(true);
}

void PhysicsWorld::breakJoint(Joint& j) {
  // The constraint goes at once, but the joint stays in joints_, where its broken_ flag makes
  // syncJoints skip it.
  dropConstraint(j);
  j.broken_ = true;
  broken_.push_back(Ref<Joint>(j));
}

void PhysicsWorld::syncJoints() {
  for (size_t i = 0; i < joints_.size(); ++i) {
    Joint& j = *joints_[i];
    if (j.broken_) continue;
    RigidBody* own = bodyOf(j);
    RigidBody* connected = nullptr;
    bool idle = own == nullptr;
    Handle h = j.connectedBody.handle();
    // An empty reference means the world; a set one whose body cannot be used makes the joint
    // idle.
    if (!h.isNone()) {
      RigidBody* rb = j.connectedBody.get();
      // A connected body that is gone or out of play leaves the joint holding nothing (not the world).
      if (rb == nullptr || !rb->inWorld_ || rb == own)
        idle = true;
      else
        connected = rb;
    }
    // The handle is compared besides the pointers, so a changed reference is noticed even if the
    // new body has the old one's address.
    if (j.constraint_ &&
        (idle || j.reconnect_ || own != j.ownUsed_ || connected != j.connectedUsed_ || !(h == j.connectedHandle_)))
      dropConstraint(j);
    if (idle) continue;
    if (!j.constraint_) buildConstraint(j, *own, connected);
    JointParams p;
    j.fillParams(p);
    p.breakForce = j.breakForce;
    p.breakTorque = j.breakTorque;
    p.erp = settings_.jointErp;
    // Bodies are woken only when a parameter changed, so a joint with steady drives lets them
    // sleep.
    if (!(p == j.constraint_->params)) {
      j.constraint_->params = p;
      own->body_->activate(true);
      if (connected) connected->body_->activate(true);
    }
    // Written as a negation so that NaN counts with zero and negative limits: such a joint breaks
    // here, without waiting for any load.
    if (!(j.breakForce > 0) || !(j.breakTorque > 0)) breakJoint(j);
  }
}

}  // namespace heist
