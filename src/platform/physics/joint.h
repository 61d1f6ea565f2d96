// Joints: components on a body part's object that tie its rigid body to a connected body, or to the
// world when none is set. The base holds what every joint has (connected body, break force and torque,
// anchors); DrivenJoint, SpringJoint and FixedJoint add their own. Owned by the object; the Bullet
// constraint is built at the next physics step after the joint appears or is reconnected, so fields set
// right after add<>() count. A joint whose load exceeds its break force breaks: its object's behaviours
// hear onJointBroken, and the joint is then removed from the object.
#pragma once

#include <cmath>
#include <memory>

#include "platform/physics/joint_constraint.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class RigidBody;
class PhysicsWorld;

class Joint : public Component {
  HEIST_COMPONENT(Joint)
 public:
  ~Joint() override;

  Ref<RigidBody> connectedBody;              // none: the world
  float breakForce = INFINITY;               // N; 0 breaks the joint at the next step
  float breakTorque = INFINITY;              // N m
  Vec3 anchor{0.0f};                         // in the object's local space
  Vec3 connectedAnchor{0.0f};                // in the connected body's local space (the world's with none)
  bool autoConfigureConnectedAnchor = true;  // computed when connected: the anchor's place at that moment
  bool enableCollision = false;              // the two bodies collide with each other

  void setConnectedBody(RigidBody* body);
  void setBreakForce(float newtons);
  void setBreakTorque(float newtonMetres);
  void setConnectedAnchor(const Vec3& a);
  void setAutoConfigureConnectedAnchor(bool on);

  // Physics-internal.
  JointConstraint* constraint() const { return constraint_.get(); }
  bool broken() const { return broken_; }
  // What the subclass wants of the constraint, filled each step.
  virtual void fillParams(JointParams& p) const = 0;
  // The joint frame in the object's local space.
  virtual Quat frame() const { return kIdentity; }

  void onAttach() override;
  void onDetach() override;
  void onActiveChanged(bool active) override;
  void checkFields(const FieldProblems& problems) const override;

 private:
  friend class PhysicsWorld;
  std::unique_ptr<JointConstraint> constraint_;
  RigidBody* ownUsed_ = nullptr;  // bodies the constraint was built on
  RigidBody* connectedUsed_ = nullptr;
  Handle connectedHandle_{};  // the reference it was built for
  PhysicsWorld* world_ = nullptr;
  bool registered_ = false;
  bool broken_ = false;
  bool reconnect_ = false;  // rebuild at the next step (a setter changed the connection)
};

// A joint that holds the two bodies together rigidly.
class FixedJoint : public Joint {
  HEIST_COMPONENT(FixedJoint)
 public:
  void fillParams(JointParams& p) const override;
};

}  // namespace heist
