// A reference from a behaviour to an object or component of the scene. It never owns what it names:
// it is a generation-checked handle, so a reference to something destroyed reads as none.
#pragma once

#include <cassert>
#include <type_traits>

#include "platform/scene/handle.h"

namespace heist {

class GameObject;
class Component;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* item) : handle_(item ? handleOf(item) : Handle{}) {}
  Ref(T& item) : handle_(handleOf(&item)) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  // The live object, or null when none was set or it was destroyed.
  T* get() const {
    if constexpr (std::is_same_v<T, GameObject>) {
      return static_cast<T*>(objectSlots().get(handle_));
    } else {
      return static_cast<T*>(static_cast<Component*>(componentSlots().get(handle_)));
    }
  }
  T* operator->() const {
    T* p = get();
    assert(p && "reference to an object that is not live");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool live() const { return get() != nullptr; }
  Handle handle() const { return handle_; }
  void setHandle(Handle h) { handle_ = h; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

 private:
  static Handle handleOf(T* item) {
    if constexpr (std::is_same_v<T, GameObject>) {
      return item->handle();
    } else {
      return static_cast<const Component*>(item)->handle();
    }
  }
  Handle handle_{};
};

}  // namespace heist
