/*
 * Keeps an object's place in the hierarchy and what follows from it: whether it is active, and its
 * world transform. Setters store local values, converting world ones into the parent's space
 * first, then forget the kept world values downwards and, except for poses from physics, tell the
 * components. Getters work a world value out through the parents and keep it, so even const reads
 * change state.
 */
#include "platform/scene/game_object.h"

#include <algorithm>

#include "platform/scene/scene.h"

namespace heist {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  handle_ = objectSlots().add(this);
}

// Runs before the members are destroyed, so the handle already reads as not live while the
// components go.
GameObject::~GameObject() { objectSlots().remove(handle_); }

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Children hear of a change before this object's own components. With an inactive parent,
// setActive(true) changes only the own flag: now stays false and no hook runs.
void GameObject::refreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  for (GameObject* c : children_) c->refreshActive(now);
  if (!changed) return;
  for (auto& c : components_) c->onActiveChanged(now);
  if (now) scene_->activityChanged(*this);
}

void GameObject::transformWritten() {
  forgetWorld();  // all of it first: a body told of the move may read a child's pose
  tellTransformWritten();
}

void GameObject::tellTransformWritten() {
  for (auto& c : components_) c->onTransformWritten();
  for (GameObject* c : children_) c->tellTransformWritten();
}

void GameObject::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  transformWritten();
}
void GameObject::setLocalRotation(const Quat& q) {
  localRotation_ = q;
  transformWritten();
}
void GameObject::setLocalScale(const Vec3& s) {
  localScale_ = s;
  transformWritten();
}

void GameObject::forgetWorld() {
  if (known_ == 0) return;
  known_ = 0;
  for (GameObject* c : children_) c->forgetWorld();
}

const Mat4& GameObject::worldMatrix() const {
  if (!(known_ & kMatrixKnown)) {
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->worldMatrix() * m : m;
    known_ |= kMatrixKnown;
  }
  return world_;
}

const Mat4& GameObject::worldInverse() const {
  if (!(known_ & kInverseKnown)) {
    worldInverse_ = glm::inverse(worldMatrix());
    known_ |= kInverseKnown;
  }
  return worldInverse_;
}

const Quat& GameObject::worldRotation() const {
  if (!(known_ & kRotationKnown)) {
    // Multiplied from rotations alone rather than taken out of the matrix, so scale never distorts
    // it.
    worldRotation_ = parent_ ? parent_->worldRotation() * localRotation_ : localRotation_;
    known_ |= kRotationKnown;
  }
  return worldRotation_;
}

Vec3 GameObject::position() const {
  if (parent_ == nullptr) return localPosition_;
  if (!(known_ & kPositionKnown)) {
    position_ = parent_->transformPoint(localPosition_);  // the parent now knows its matrix (the invariant)
    known_ |= kPositionKnown;
  }
  return position_;
}

Quat GameObject::rotation() const { return worldRotation(); }

// Multiplied axis by axis, ignoring rotations between the levels; worked out anew on each call.
Vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 GameObject::transformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1.0f)); }

Vec3 GameObject::inverseTransformPoint(const Vec3& world) const { return Vec3(worldInverse() * Vec4(world, 1.0f)); }

// Undoes the parent's scale too: under a parent at x = 10 with scale 2, world x = 14 becomes local
// x = 2.
static Vec3 toParentSpace(const GameObject* parent, const Vec3& world) {
  return parent ? parent->inverseTransformPoint(world) : world;
}

void GameObject::setPosition(const Vec3& p) { setLocalPosition(toParentSpace(parent_, p)); }

void GameObject::setRotation(const Quat& q) { setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }

// Both values are stored before the one notification, so no component sees the new position with
// the old rotation.
void GameObject::setPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = toParentSpace(parent_, p);
  localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * q : q;
  transformWritten();
}

void GameObject::setWorldPoseFromPhysics(const Vec3& p, const Quat& q) {
  localPosition_ = toParentSpace(parent_, p);
  localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * q : q;
  forgetWorld();
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
  // A parent from this object's own subtree would close a loop, and the recursive walks would
  // never end.
  if (parent == parent_ || parent == this || (parent && parent->isDescendantOf(*this))) return;
  // Read while the old parent still applies; these calls may also fill the kept values.
  Vec3 p = position();
  Quat q = rotation();
  Vec3 s = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  // Values kept from the old parent must go before joining a new one that may know nothing, or a
  // later forgetWorld() would stop at it and leave them stale here.
  forgetWorld();
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    localPosition_ = toParentSpace(parent_, p);
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * q : q;
    localScale_ = parent_ ? s / parent_->lossyScale() : s;
  }
  // Comes after the local values are final, so hooks run by the change read the new pose.
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  transformWritten();
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (GameObject* c : children_)
    if (c->name_ == name && !c->destroyed_) return c;
  return nullptr;
}

// "a/b" looks up "a", then "b" within it. An empty path gives this object, and a missing name ends
// the walk with null.
GameObject* GameObject::findPath(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty() && at) {
    auto slash = path.find('/');
    at = at->findChild(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(at);
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

bool GameObject::isDescendantOf(const GameObject& other) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

Component& GameObject::add(const TypeInfo& type) {
  std::unique_ptr<Component> c = type.create();
  Component& ref = *c;
  ref.object_ = this;
  ref.handle_ = componentSlots().add(&ref);
  // The list may move its pointers as it grows, but not the component, so ref stays good.
  components_.push_back(std::move(c));
  ++componentEdits_;
  scene_->componentAdded(ref);
  return ref;
}

}  // namespace heist
