// Runs a scene's timed routines and delayed calls, in the order they fall due. Owned by the scene, so a
// scene reload ends every routine and call of the old scene. Nothing here allocates in the steady state
// once its lists have grown to the scene's needs.
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/time/game_time.h"
#include "platform/time/routine.h"

namespace heist {

struct OperationInfo;

class Scheduler {
 public:
  // Room for a busy round's routines and calls up front (made with the scene), so starting one in the
  // middle of a round takes no memory.
  explicit Scheduler(const GameTime& time) : time_(time) {
    entries_.reserve(kEntriesKept);
    due_.reserve(kEntriesKept);
  }
  static constexpr size_t kEntriesKept = 256;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  RoutineId start(Routine routine, Handle owner);
  void stop(RoutineId id);
  void stopAllOf(Handle owner);
  bool running(RoutineId id) const;

  void callLater(Handle owner, const OperationInfo& operation, double delay);
  void cancelCalls(Handle owner, std::string_view operation);
  bool hasCalls(Handle owner, std::string_view operation) const;

  // Resumes every routine and makes every call that is due, earliest first; at equal times, in the order
  // their waits began. What falls due during this pass waits for the next one.
  void runDue();

  // Used by the awaiters.
  void waitGame(RoutineId id, double seconds);
  void waitReal(RoutineId id, double seconds);
  void waitFrame(RoutineId id);

  const GameTime& time() const { return time_; }
  // Routines and delayed calls that have not ended yet.
  size_t pending() const;

 private:
  enum class Clock : uint8_t { Game, Real, Frame };
  struct Entry {
    RoutineId id = 0;    // routines only
    uint64_t order = 0;  // when the wait began, for ties
    Handle owner{};
    Routine::Handle routine{};
    const OperationInfo* operation = nullptr;  // delayed calls only
    Clock clock = Clock::Game;
    double due = 0.0;
    uint64_t dueFrame = 0;
    bool waiting = false;  // suspended at a wait (not yet started, or running)
    bool dead = false;
  };
  Entry* findRoutine(RoutineId id);
  const Entry* findRoutine(RoutineId id) const;
  bool isDue(const Entry& e) const;
  void finish(Entry& e);
  void resume(size_t index);
  void compact();

  const GameTime& time_;
  std::vector<Entry> entries_;
  std::vector<size_t> due_;  // scratch, kept to avoid allocating each frame
  RoutineId nextId_ = 1;
  uint64_t nextOrder_ = 1;
  int depth_ = 0;  // runDue / start nesting, so entries are only compacted when nothing iterates them
};

}  // namespace heist
