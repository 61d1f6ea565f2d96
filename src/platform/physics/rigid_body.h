// A rigid body: makes its object move under gravity, forces, contacts and joints. Physics owns the pose
// of a dynamic body's object (written back after each step; writing the transform teleports the body);
// a kinematic body follows its object and pushes others. Its colliders are those on its object and on
// children without a body of their own. Owned by its object; the Bullet body exists only while the
// object is active in the hierarchy.
#pragma once

#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

class btRigidBody;
class btCollisionShape;

namespace heist {

class PhysicsWorld;
class Collider;

enum class ForceMode {
  Force,           // N, spread over the next physics step
  Acceleration,    // units/s^2 over the next step, whatever the mass
  Impulse,         // N s, at once
  VelocityChange,  // units/s, at once, whatever the mass
};

class RigidBody : public Component {
  HEIST_COMPONENT(RigidBody)
 public:
  RigidBody();
  ~RigidBody() override;

  // Scene-set fields. Change them at run time through the setters (they take effect at once); a field
  // written directly is picked up at the next physics step.
  float mass = 1.0f;         // kg
  bool isKinematic = false;  // moved only by its object's transform
  bool useGravity = true;
  float drag = 0.0f;            // linear damping, fraction of velocity lost per second (1/s)
  float angularDrag = 0.05f;    // angular damping, 1/s
  bool freezeRotation = false;  // contacts and joints never turn it

  void setMass(float kg);
  void setKinematic(bool kinematic);
  void setUseGravity(bool on);
  void setDrag(float linear, float angular);
  void setFreezeRotation(bool freeze);

  Vec3 velocity() const;  // units per second
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second, world axes
  void setAngularVelocity(const Vec3& w);
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // The body's centre of mass is its object's origin.
  Vec3 worldCenterOfMass() const;
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  // Physics-internal.
  btRigidBody* bullet() const { return body_.get(); }
  const std::vector<Collider*>& colliders() const { return colliders_; }
  bool inWorld() const { return inWorld_; }

  void onAttach() override;
  void onDetach() override;
  void onActiveChanged(bool active) override;
  void onTransformWritten() override;
  void checkFields(const FieldProblems& problems) const override;

 private:
  friend class PhysicsWorld;
  struct Applied {
    float mass = -1;
    bool kinematic = false, gravity = true, freeze = false;
    float drag = -1, angularDrag = -1;
  };
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCollisionShape> shape_;               // single shape or compound
  std::vector<std::unique_ptr<btCollisionShape>> parts_;  // children of a compound
  std::vector<Collider*> colliders_;                      // solid colliders, index = compound child
  Applied applied_;
  Vec3 pendingForce_{0.0f}, pendingTorque_{0.0f};  // Force and Acceleration modes, for the next step
  Vec3 savedVelocity_{0.0f}, savedAngular_{0.0f};  // while not in the world
  PhysicsWorld* world_ = nullptr;
  bool inWorld_ = false;
  bool forceQueued_ = false;  // in the world's list of bodies with a force or torque for the next step
  bool shapeDirty_ = false;
  bool kinematicMoved_ = false;
  bool hasBodyAbove_ = false;  // a dynamic body moves this one's object through the hierarchy
  int depth_ = 0;
};

}  // namespace heist
