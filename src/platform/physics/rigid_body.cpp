/*
 * Passes a component's settings, velocities and forces to its Bullet body while the body is in the
 * physics world, and keeps them locally otherwise. Attach and activation events ask the world to
 * add or remove the body, and inWorld_ then decides which path a call takes. Setters store the
 * field before the world applies it. Lasting forces gather in pending sums that the world is told
 * to queue, while impulses and velocity changes act on the Bullet body at once.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(RigidBody) {
  return describe<RigidBody>("RigidBody")
      .field("mass", &RigidBody::mass)
      .atLeast(0)
      .unit("kg")
      .field("isKinematic", &RigidBody::isKinematic)
      .field("useGravity", &RigidBody::useGravity)
      .field("drag", &RigidBody::drag)
      .atLeast(0)
      .unit("per second")
      .field("angularDrag", &RigidBody::angularDrag)
      .atLeast(0)
      .unit("per second")
      .field("freezeRotation", &RigidBody::freezeRotation);
}

RigidBody::RigidBody() = default;
RigidBody::~RigidBody() = default;

// Zero passes the atLeast(0) range, but Bullet treats a body of mass 0 as immovable, so it is
// accepted here only for a kinematic one.
void RigidBody::checkFields(const FieldProblems& problems) const {
  // Mass, drag and angular drag are in range (their hints); what a range cannot say:
  if (mass == 0 && !isKinematic) problems.fail("mass", "a body that moves needs a mass above 0 kg (or isKinematic)");
}

void RigidBody::onAttach() {
  // Kept even when the object is inactive: onActiveChanged() does nothing without it, so a later
  // activation could not add the body.
  world_ = &physicsOf(scene());
  if (object().activeInHierarchy()) world_->addBody(*this);
}

void RigidBody::onDetach() {
  if (world_) world_->removeBody(*this);
}

void RigidBody::onActiveChanged(bool active) {
  if (!world_) return;
  if (active)
    world_->addBody(*this);
  else
    world_->removeBody(*this);
}

void RigidBody::onTransformWritten() {
  if (world_ && inWorld_) world_->teleport(*this);
}

void RigidBody::setMass(float kg) {
  mass = kg;
  if (inWorld_) world_->applyBodySettings(*this);
}

void RigidBody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  if (inWorld_) world_->applyBodySettings(*this);
}

void RigidBody::setUseGravity(bool on) {
  useGravity = on;
  if (inWorld_) world_->applyBodySettings(*this);
}

void RigidBody::setDrag(float linear, float angular) {
  drag = linear;
  angularDrag = angular;
  if (inWorld_) world_->applyBodySettings(*this);
}

void RigidBody::setFreezeRotation(bool freeze) {
  freezeRotation = freeze;
  if (inWorld_) world_->applyBodySettings(*this);
}

Vec3 RigidBody::velocity() const { return inWorld_ ? toGlm(body_->getLinearVelocity()) : savedVelocity_; }

// Out of the world the value is saved even for a kinematic body; in the world a kinematic body
// ignores it.
void RigidBody::setVelocity(const Vec3& v) {
  if (!inWorld_) {
    savedVelocity_ = v;
    return;
  }
  if (isKinematic) return;
  body_->setLinearVelocity(toBt(v));
  // Bullet does not integrate a sleeping body, so without this the new velocity would have no
  // effect until something else woke it.
  body_->activate(true);
}

Vec3 RigidBody::angularVelocity() const { return inWorld_ ? toGlm(body_->getAngularVelocity()) : savedAngular_; }

void RigidBody::setAngularVelocity(const Vec3& w) {
  if (!inWorld_) {
    savedAngular_ = w;
    return;
  }
  if (isKinematic) return;
  body_->setAngularVelocity(toBt(w));
  body_->activate(true);
}

void RigidBody::addForce(const Vec3& f, ForceMode mode) {
  // Unlike a velocity, a force given out of the world is dropped, not saved. One NaN added to the
  // pending sum would spoil all that is added after it.
  if (!inWorld_ || isKinematic || !isFinite(f)) return;
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += f;
      world_->queueForce(*this);
      break;
    case ForceMode::Acceleration:
      // Force is mass times acceleration: 3 units/s^2 on 2 kg adds 6 N.
      pendingForce_ += f * std::max(mass, 1e-4f);
      world_->queueForce(*this);
      break;
    case ForceMode::Impulse:
      body_->applyCentralImpulse(toBt(f));
      break;
    case ForceMode::VelocityChange:
      body_->setLinearVelocity(body_->getLinearVelocity() + toBt(f));
      break;
  }
  body_->activate(true);
}

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
  if (!inWorld_ || isKinematic || !isFinite(t)) return;
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += t;
      world_->queueForce(*this);
      break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: the world inertia tensor times it.
      btMatrix3x3 inertia = body_->getInvInertiaTensorWorld();
      // Bullet keeps the inverse tensor, so it is inverted back: an inverse inertia of 0.5 about
      // an axis gives 2, and 3 rad/s^2 adds a torque of 6. A singular tensor has no inverse and
      // adds nothing.
      if (inertia.determinant() != 0) pendingTorque_ += toGlm(inertia.inverse() * toBt(t));
      world_->queueForce(*this);
      break;
    }
    case ForceMode::Impulse:
      body_->applyTorqueImpulse(toBt(t));
      break;
    case ForceMode::VelocityChange:
      body_->setAngularVelocity(body_->getAngularVelocity() + toBt(t));
      break;
  }
  body_->activate(true);
}

Vec3 RigidBody::worldCenterOfMass() const {
  return inWorld_ ? toGlm(body_->getWorldTransform().getOrigin()) : object().position();
}

void RigidBody::sleep() {
  if (!inWorld_) return;
  // Cleared first, so that a later wake does not resume the old motion.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
  if (inWorld_) body_->activate(true);
}

// A body Bullet has merely marked as wanting deactivation still counts as awake.
bool RigidBody::isSleeping() const { return inWorld_ && body_->getActivationState() == ISLAND_SLEEPING; }

}  // namespace heist
