// Timed routines: C++20 coroutines that a behaviour starts and that wait in game seconds, in real
// milliseconds or for the next frame. The scene's scheduler resumes them between frames; a routine ends
// when it returns, when stopped, or with its behaviour.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's C++ library (emscripten 3.1.6) still keeps coroutines in std::experimental.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/scene/recycled_memory.h"

namespace heist {

class Scheduler;
using RoutineId = uint64_t;

class Routine {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    RoutineId id = 0;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    // A routine's frame is recycled for the next routine of its size (a hand's re-arm, an item's shrink).
    static void* operator new(std::size_t bytes) { return recycled::take(bytes); }
    static void operator delete(void* frame, std::size_t bytes) noexcept { recycled::give(frame, bytes); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// co_await seconds(0.5f): resume at the first frame whose game time is at least 0.5 s later.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
// co_await realMilliseconds(3000): resume once that much real time has passed.
struct WaitRealMilliseconds {
  double milliseconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
// co_await nextFrame(): resume between this frame and the next.
struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

inline WaitSeconds seconds(double s) { return {s}; }
inline WaitRealMilliseconds realMilliseconds(double ms) { return {ms}; }
inline WaitNextFrame nextFrame() { return {}; }

}  // namespace heist
