/*
 * Joint components hold settings and register themselves, while PhysicsWorld turns those settings
 * into constraints. Attaching, detaching and activity changes put the joint on the world's list or
 * take it off. Setters that alter the connection also raise reconnect_, which makes syncJoints
 * drop the constraint and build a new one from the current poses.
 */
#include "platform/physics/joint.h"

#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(Joint) {
  return describe<Joint>("Joint")
      .field("connectedBody", &Joint::connectedBody)
      .field("breakForce", &Joint::breakForce)
      .atLeast(0)
      .unit("N")
      .orInfinite()
      .field("breakTorque", &Joint::breakTorque)
      .atLeast(0)
      .unit("N m")
      .orInfinite()
      .field("anchor", &Joint::anchor)
      .unit("units")
      .field("connectedAnchor", &Joint::connectedAnchor)
      .unit("units")
      .field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
      .field("enableCollision", &Joint::enableCollision);
}

HEIST_REGISTER(FixedJoint) { return describe<FixedJoint>("FixedJoint").base<Joint>(); }

Joint::~Joint() = default;

void Joint::onAttach() {
  world_ = &physicsOf(scene());
  if (object().activeInHierarchy()) world_->addJoint(*this);
}

void Joint::onDetach() {
  if (world_) world_->removeJoint(*this);
}

void Joint::onActiveChanged(bool active) {
  // world_ is null until onAttach, which reads the active state itself, so an earlier change needs
  // nothing here.
  if (!world_) return;
  if (active)
    world_->addJoint(*this);
  else
    world_->removeJoint(*this);
}

void Joint::setConnectedBody(RigidBody* body) {
  connectedBody = body;
  // Raised even for the same body, so the rest rotation is taken afresh.
  reconnect_ = true;
}

// No rebuild is needed: syncJoints copies both break limits into the constraint's parameters.
void Joint::setBreakForce(float newtons) { breakForce = newtons; }
void Joint::setBreakTorque(float newtonMetres) { breakTorque = newtonMetres; }

// While autoConfigureConnectedAnchor is on, the rebuild overwrites this value with a computed one.
void Joint::setConnectedAnchor(const Vec3& a) {
  connectedAnchor = a;
  reconnect_ = true;
}

void Joint::setAutoConfigureConnectedAnchor(bool on) {
  autoConfigureConnectedAnchor = on;
  reconnect_ = true;
}

void Joint::checkFields(const FieldProblems& problems) const {
  // Break limits and anchors are in range (their hints); what a range cannot say:
  if (RigidBody* rb = connectedBody.get(); rb && &rb->object() == &object())
    problems.fail("connectedBody", "a joint cannot be connected to its own object's body");
  bool hasBody = false;
  for (auto& c : object().components()) hasBody = hasBody || dynamic_cast<RigidBody*>(c.get()) != nullptr;
  if (!hasBody) problems.fail("type", typeInfo().name + " needs a RigidBody on the same object");
}

void FixedJoint::fillParams(JointParams& p) const {
  // Six locked axes give six hard rows and no drive rows.
  p.kind = JointParams::Kind::Driven;
  p.linear = {JointMotion::Locked, JointMotion::Locked, JointMotion::Locked};
  p.angular = {JointMotion::Locked, JointMotion::Locked, JointMotion::Locked};
}

}  // namespace heist
