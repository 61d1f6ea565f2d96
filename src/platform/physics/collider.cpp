/*
 * Keeps a collider's registration with the physics world in step with its enabled flag and its
 * object's active state, and turns its size fields into Bullet shapes. onAttach finds the world;
 * until then the setters only store their values. Afterwards a size, centre or trigger change to a
 * registered collider goes through shapeChanged, while a transform write is just passed on to the
 * world. Boxes and spheres can also be resized in place, using the same size helpers as makeShape
 * so both routes agree.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <btBulletCollisionCommon.h>

#include "platform/physics/physics_world.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

std::array<std::pair<CapsuleAxis, const char*>, 3> enumNames(CapsuleAxis) {
  return {{{CapsuleAxis::X, "x"}, {CapsuleAxis::Y, "y"}, {CapsuleAxis::Z, "z"}}};
}

// A unit or atLeast call qualifies the field named just before it, so the order of the chain
// matters. The subclasses take these fields in through base<Collider>().
HEIST_REGISTER(Collider) {
  return describe<Collider>("Collider")
      .field("center", &Collider::center)
      .unit("units")
      .field("enabled", &Collider::enabled)
      .field("isTrigger", &Collider::isTrigger);
}

HEIST_REGISTER(BoxCollider) {
  return describe<BoxCollider>("BoxCollider")
      .base<Collider>()
      .field("size", &BoxCollider::size)
      .atLeast(0)
      .unit("units");
}

HEIST_REGISTER(SphereCollider) {
  return describe<SphereCollider>("SphereCollider")
      .base<Collider>()
      .field("radius", &SphereCollider::radius)
      .atLeast(0)
      .unit("units");
}

HEIST_REGISTER(CapsuleCollider) {
  return describe<CapsuleCollider>("CapsuleCollider")
      .base<Collider>()
      .field("radius", &CapsuleCollider::radius)
      .atLeast(0)
      .unit("units")
      .field("height", &CapsuleCollider::height)
      .atLeast(0)
      .unit("units")
      .field("direction", &CapsuleCollider::direction);
}

// Defined here, where Bullet's headers are included, because the header only forward-declares the
// types its unique_ptr members must delete.
Collider::~Collider() = default;

void Collider::onAttach() {
  world_ = &physicsOf(scene());
  if (enabled && object().activeInHierarchy()) world_->addCollider(*this);
}

void Collider::onDetach() {
  if (world_) world_->removeCollider(*this);
}

// A disabled collider stays out when its object wakes; that path calls removeCollider even if it
// was not registered.
void Collider::onActiveChanged(bool active) {
  if (!world_) return;
  if (active && enabled)
    world_->addCollider(*this);
  else
    world_->removeCollider(*this);
}

void Collider::onTransformWritten() {
  if (world_) world_->colliderMoved(*this);
}

// Enabling under an inactive object only records the flag; onActiveChanged adds the collider
// later.
void Collider::setEnabled(bool on) {
  enabled = on;
  if (!world_) return;
  if (!on)
    world_->removeCollider(*this);
  else if (object().activeInHierarchy())
    world_->addCollider(*this);
}

// Removing and adding again makes the world take up the new fields. An unregistered collider is
// left alone, so a setter cannot bring a disabled one in.
void Collider::shapeChanged() {
  if (!world_ || !inWorld_) return;
  world_->removeCollider(*this);
  world_->addCollider(*this);
}

void Collider::setCenter(const Vec3& c) {
  center = c;
  shapeChanged();
}

void Collider::setTrigger(bool trigger) {
  isTrigger = trigger;
  shapeChanged();
}

void BoxCollider::setSize(const Vec3& s) {
  size = s;
  shapeChanged();
}

namespace {

// The floor gives a flat box some thickness: size (2, 0, 1) at scale (1, 1, 3) gives (1, 0.0001,
// 1.5).
Vec3 halfExtents(const Vec3& size, const Vec3& scale) { return glm::max(glm::abs(size * scale) * 0.5f, Vec3(1e-4f)); }

// Bullet rounds a box's corners by its margin; keep small boxes (hands, feet) boxy.
float boxMargin(const Vec3& half) { return std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})); }

// A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5. Only
// the radius is made absolute here; scale must arrive that way.
float sphereRadius(float radius, const Vec3& scale) {
  float s = std::max({scale.x, scale.y, scale.z});
  return std::max(std::abs(radius) * s, 1e-4f);
}

}  // namespace

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vec3& scale) const {
  Vec3 half = halfExtents(size, scale);
  auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
  box->setMargin(boxMargin(half));
  return box;
}

bool BoxCollider::resizeShape(btCollisionShape& shape, const Vec3& scale) const {
  if (shape.getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  // The box makeShape would make, on the stack, gives its numbers to the one in use: exactly the same shape.
  Vec3 half = halfExtents(size, scale);
  btBoxShape fresh(btVector3(half.x, half.y, half.z));
  fresh.setMargin(boxMargin(half));
  auto& box = static_cast<btBoxShape&>(shape);
  // The margin goes first: Bullet's setMargin recomputes the implicit dimensions from the old
  // size, which would spoil the new ones if they were already copied.
  box.setMargin(fresh.getMargin());
  box.setImplicitShapeDimensions(fresh.getImplicitShapeDimensions());
  return true;
}

void SphereCollider::setRadius(float r) {
  radius = r;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vec3& scale) const {
  return std::make_unique<btSphereShape>(sphereRadius(radius, scale));
}

bool SphereCollider::resizeShape(btCollisionShape& shape, const Vec3& scale) const {
  if (shape.getShapeType() != SPHERE_SHAPE_PROXYTYPE) return false;
  static_cast<btSphereShape&>(shape).setUnscaledRadius(sphereRadius(radius, scale));
  return true;
}

void CapsuleCollider::setSize(float r, float h) {
  radius = r;
  height = h;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vec3& scale) const {
  // Indexes the scale vector, so CapsuleAxis must keep the order X, Y, Z.
  int axis = int(direction);
  float along = scale[axis];
  float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  float r = std::max(std::abs(radius) * across, 1e-4f);
  // Bullet wants the length between the cap centres. Radius 0.5 and height 2 at scale 1 leave 1;
  // if the scale across doubles, the caps use up the height and 0 leaves a sphere.
  float straight = std::max(std::abs(height) * along - 2 * r, 0.0f);
  switch (direction) {
    case CapsuleAxis::X:
      return std::make_unique<btCapsuleShapeX>(r, straight);
    case CapsuleAxis::Z:
      return std::make_unique<btCapsuleShapeZ>(r, straight);
    default:
      return std::make_unique<btCapsuleShape>(r, straight);
  }
}

}  // namespace heist
