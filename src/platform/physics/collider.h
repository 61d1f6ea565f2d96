// Colliders: the shapes physics sees. A collider belongs to the nearest rigid body up its object's
// hierarchy (several make one compound shape); with no body above it, it is static. A trigger collider
// does not collide: it reports colliders entering and leaving it (onZoneEntered / onZoneExited).
// Owned by its object; registered with the physics world while enabled and active in the hierarchy.
#pragma once

#include <array>
#include <memory>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

class btCollisionObject;
class btCollisionShape;

namespace heist {

class RigidBody;
class PhysicsWorld;

class Collider : public Component {
  HEIST_COMPONENT(Collider)
 public:
  ~Collider() override;

  // Scene-set fields; at run time use the setters (a field written directly counts from the next step).
  Vec3 center{0.0f};  // in the object's local space
  bool enabled = true;
  bool isTrigger = false;

  void setEnabled(bool on);
  void setCenter(const Vec3& c);
  void setTrigger(bool trigger);

  // The rigid body this collider moves with, or null when static (or not in the world).
  RigidBody* attachedRigidBody() const { return body_; }
  // Registered with the world: enabled and active in the hierarchy.
  bool inWorld() const { return inWorld_; }

  // The shape at the object's scale (absolute values), centred on the origin.
  virtual std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const = 0;
  // Makes `shape` (one makeShape made, at another scale) what makeShape(scale) makes, in place: a collider
  // that grows or shrinks every step needs no new shape. False when this kind cannot (a new one is made).
  virtual bool resizeShape(btCollisionShape& shape, const Vec3& scale) const { return false; }

  void onAttach() override;
  void onDetach() override;
  void onActiveChanged(bool active) override;
  void onTransformWritten() override;

 protected:
  // Subclasses call this when their size changed.
  void shapeChanged();
  // The shape's own fields, to notice direct writes.
  virtual std::array<float, 4> shapeKey() const = 0;

 private:
  friend class PhysicsWorld;
  friend class RigidBody;
  struct Applied {
    Vec3 center{0.0f};
    bool enabled = true, trigger = false;
    std::array<float, 4> key{};
  };
  RigidBody* body_ = nullptr;
  // Static and trigger colliders are a collision object of their own.
  std::unique_ptr<btCollisionObject> own_;
  std::unique_ptr<btCollisionShape> ownShape_;
  Applied applied_;
  Vec3 scale_{1.0f};       // the scale the shape was built at
  Vec3 bodyOffset_{0.0f};  // trigger on a body: its centre and rotation in the body's frame
  Quat bodyRotation_ = kIdentity;
  PhysicsWorld* world_ = nullptr;
  uint64_t serial_ = 0;  // fixes the order of events
  bool inWorld_ = false;
  // The own object's update revision (Bullet counts each new pose or shape) when its bounds in the
  // broadphase were last worked out in a step: while it stays put (a wall, a resting trigger), the step
  // hands the broadphase the bounds it already has.
  int boundsRevision_ = 0;
  bool boundsKnown_ = false;
  // The trigger pass's notes on the collision object this collider stands for (its own object, or the
  // body it is first of): how it was at the last pass it was seen in, to tell whether it has moved.
  struct Pass {
    uint64_t seen = 0;  // the pass, 0 for never
    int stamp = -1;
    int revision = 0;  // a fixed collider's or trigger's update revision
    std::array<float, 12> pose{};
    std::array<float, 6> bounds{};  // a trigger's
    bool moved = true;
    uint32_t first = 0, count = 0;  // a trigger's pairs found in that pass
  };
  Pass pass_;
};

class BoxCollider : public Collider {
  HEIST_COMPONENT(BoxCollider)
 public:
  Vec3 size{1.0f};  // full extents, units
  void setSize(const Vec3& s);
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  bool resizeShape(btCollisionShape& shape, const Vec3& scale) const override;

 protected:
  std::array<float, 4> shapeKey() const override { return {size.x, size.y, size.z, 0}; }
};

class SphereCollider : public Collider {
  HEIST_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
  void setRadius(float r);
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  bool resizeShape(btCollisionShape& shape, const Vec3& scale) const override;

 protected:
  std::array<float, 4> shapeKey() const override { return {radius, 0, 0, 0}; }
};

enum class CapsuleAxis { X, Y, Z };

class CapsuleCollider : public Collider {
  HEIST_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  CapsuleAxis direction = CapsuleAxis::Y;
  void setSize(float radius, float height);
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

 protected:
  std::array<float, 4> shapeKey() const override { return {radius, height, float(direction), 0}; }
};

}  // namespace heist
