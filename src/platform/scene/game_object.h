// An object of the scene: name, tag, layer, active flag, transform, parent and children, components.
// The scene owns every object and an object owns its components; others hold Ref<GameObject>.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "platform/scene/recycled_memory.h"

namespace heist {

class Scene;

class GameObject {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  // Copies of templates come and go during play (a delivery's effect): their memory is recycled.
  static void* operator new(std::size_t bytes) { return recycled::take(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { recycled::give(block, bytes); }

  Scene& scene() const { return *scene_; }
  Handle handle() const { return handle_; }
  bool destroyed() const { return destroyed_; }
  // Part of the scene file's templates: kept out of look-ups, never active; copies are ordinary objects.
  bool isTemplate() const { return template_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  // Own flag, and the flag that counts: own and every parent's.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // --- Transform. Local values are relative to the parent; world values to the scene. ---
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Mat4 localToWorld() const { return worldMatrix(); }
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  // For the physics engine, which owns the transforms of dynamic bodies: sets the world pose without
  // telling the components (a body does not teleport itself).
  void setWorldPoseFromPhysics(const Vec3& p, const Quat& q);

  // --- Hierarchy. ---
  GameObject* parent() const { return parent_; }
  // Keeps the world pose unless keepWorld is false.
  void setParent(GameObject* parent, bool keepWorld = true);
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<GameObject*>& children() const { return children_; }
  // A direct child by name (the first of that name), or null.
  GameObject* findChild(std::string_view name) const;
  // A descendant by a path of names, "a/b/c", or null.
  GameObject* findPath(std::string_view path) const;
  // Names from the root down, joined by "/".
  std::string path() const;
  bool isDescendantOf(const GameObject& other) const;

  // --- Components. ---
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = kindCast<T>(c.get()); t && !c->destroyed()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = kindCast<T>(c.get()); t && !c->destroyed()) out.push_back(t);
    return out;
  }
  // This object's, then its descendants', depth first.
  template <class T>
  T* getInChildren() const {
    if (T* t = get<T>()) return t;
    for (GameObject* c : children_)
      if (T* t = c->getInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  void getAllInChildren(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = kindCast<T>(c.get()); t && !c->destroyed()) out.push_back(t);
    for (GameObject* c : children_) c->getAllInChildren(out);
  }
  template <class T>
  T& add() {
    return static_cast<T&>(add(T::staticType()));
  }
  Component& add(const TypeInfo& type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Counts every addition and removal of a component: a list of this object's components (or pointers
  // to some of them) taken while it reads the same still holds.
  uint32_t componentEdits() const { return componentEdits_; }

 private:
  friend class Scene;
  GameObject(Scene& scene, std::string name);
  void refreshActive(bool parentActive);
  void transformWritten();
  void tellTransformWritten();
  // The world transform is worked out when asked for and kept until this object's or a parent's local
  // transform changes (the robber's parts and the loot are asked many times a step, moved once). A kept
  // value is the very one the working out gives, so nothing reads differently for being kept. Invariant:
  // an object that knows nothing has descendants that know nothing, so forgetting stops there.
  enum : uint8_t { kMatrixKnown = 1, kRotationKnown = 2, kInverseKnown = 4, kPositionKnown = 8 };
  const Mat4& worldMatrix() const;
  const Mat4& worldInverse() const;
  const Quat& worldRotation() const;
  void forgetWorld();

  Scene* scene_;
  Handle handle_{};
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool template_ = false;
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = kIdentity;
  Vec3 localScale_{1.0f};
  GameObject* parent_ = nullptr;
  mutable uint8_t known_ = 0;  // which of the kept world values below hold
  mutable Quat worldRotation_ = kIdentity;
  mutable Vec3 position_{0.0f};  // of an object with a parent
  mutable Mat4 world_{1.0f};
  mutable Mat4 worldInverse_{1.0f};
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  uint32_t componentEdits_ = 0;
};

}  // namespace heist
