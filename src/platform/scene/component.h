// The base of everything attached to a scene object: platform components (bodies, colliders, labels)
// and the game's behaviours. The object owns its components; everything else refers to them by Ref.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "platform/scene/handle.h"
#include "platform/scene/recycled_memory.h"
#include "platform/scene/type_info.h"

namespace heist {

class GameObject;
class Scene;
class Collider;
class Joint;
struct Contact;
class DebugDraw;

// Where a component read from a scene file reports a value that cannot work. fail() names the file and
// the field's JSON path, and throws a LoadError.
class FieldProblems {
 public:
  [[noreturn]] virtual void fail(const std::string& field, const std::string& reason) const = 0;

 protected:
  ~FieldProblems() = default;
};

class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const TypeInfo& typeInfo() const = 0;

  // Components come and go during play (a grab's joint, an effect's parts): their memory is recycled.
  static void* operator new(std::size_t bytes) { return recycled::take(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { recycled::give(block, bytes); }

  GameObject& object() const { return *object_; }
  Scene& scene() const;
  Handle handle() const { return handle_; }
  bool destroyed() const { return destroyed_; }
  // The component's object is active in the hierarchy (and, for behaviours, the behaviour is enabled).
  bool isActive() const;

  // --- Game hooks: called on behaviours of active objects only. Each does nothing by default. ---
  virtual void onCreate() {}
  virtual void onStart() {}
  virtual void onFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onZoneEntered(Collider& other) {}
  virtual void onZoneExited(Collider& other) {}
  virtual void onContact(const Contact& contact) {}
  virtual void onJointBroken(Joint& joint) {}
  virtual void onTapped() {}
  virtual void onDebugDraw(DebugDraw& draw) {}
  virtual void onDestroy() {}

  // --- Platform hooks: called on every component, whatever its kind. ---
  // After its fields are set and its object stands in the scene (load or copy), before any onCreate.
  virtual void onAttach() {}
  // Just before the component is freed (its object destroyed, or the component removed).
  virtual void onDetach() {}
  // The object became active or inactive in the hierarchy.
  virtual void onActiveChanged(bool activeInHierarchy) {}
  // Someone wrote the object's transform (or a parent's): a body must follow it (a teleport).
  virtual void onTransformWritten() {}
  // After a scene file set the fields and its references are resolved: values that cannot work
  // (a negative mass, a joint tied to its own body) are reported through `problems`.
  virtual void checkFields(const FieldProblems& problems) const {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  Handle handle_{};
  bool destroyed_ = false;  // queued for removal at the end of the frame
 protected:
  bool created_ = false;  // onCreate has run
  bool started_ = false;  // onStart has run
  friend class Behaviour;
};

// What dynamic_cast<T*> says of `p`, remembered for each concrete kind it has met (the answer for a kind
// never changes): component look-ups run for many objects every step, and a dynamic_cast that fails
// compares type names. Same answers as dynamic_cast, also for base kinds (a Collider of a BoxCollider).
// T must be reachable from Base by a plain downcast (no sideways cast).
// The answers sit in a small table found by the kind's address, so a look-up costs the same whichever kind
// it meets; should the table ever fill, the rest are asked of dynamic_cast each time.
template <class T, class Base>
T* kindCast(Base* p) {
  if (p == nullptr) return nullptr;
  struct Known {
    const std::type_info* kind;
    bool is;
  };
  static constexpr std::size_t kSlots = 256;  // a power of two, well above the kinds a program has
  static_assert(kSlots == 256, "the hash below keeps the top 8 bits");
  static Known known[kSlots];
  const std::type_info* kind = &typeid(*p);
  std::size_t i = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(kind) * 0x9E3779B97F4A7C15ull) >> 56);
  for (std::size_t probes = 0; probes < kSlots; ++probes, i = (i + 1) & (kSlots - 1)) {
    if (known[i].kind == kind) return known[i].is ? static_cast<T*>(p) : nullptr;
    if (known[i].kind == nullptr) {
      T* t = dynamic_cast<T*>(p);
      known[i] = {kind, t != nullptr};
      return t;
    }
  }
  return dynamic_cast<T*>(p);
}

// Declares the kind's TypeInfo inside a component class. Pair with HEIST_REGISTER in the .cpp.
#define HEIST_COMPONENT(Class)                  \
 public:                                        \
  static const ::heist::TypeInfo& staticType(); \
  const ::heist::TypeInfo& typeInfo() const override { return staticType(); }

}  // namespace heist
