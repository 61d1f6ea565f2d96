/*
 * Keeps routines and delayed calls in one list, entries_, and runs each when its clock reaches the
 * due point. start() runs a routine to its first wait; the awaiter then reaches back through the
 * promise to waitGame(), waitReal() or waitFrame(), which record when to resume. runDue() picks
 * the due entries, sorts them and resumes or calls each. Ending takes two stages: an entry is
 * marked dead at once, and compact() erases it when depth_ is back to 0, because the passes above
 * hold indices into the list.
 */
#include "platform/time/scheduler.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"
#include "platform/scene/type_info.h"

namespace heist {

// A routine frame must not be destroyed while it runs; this is the one being resumed, if any.
static thread_local Routine::Handle tRunning{};

// Routines still suspended at a wait are destroyed here, since release() left the scheduler as
// their only owner.
Scheduler::~Scheduler() {
  for (Entry& e : entries_) {
    if (e.routine) e.routine.destroy();
  }
}

RoutineId Scheduler::start(Routine routine, Handle owner) {
  Routine::Handle h = routine.release();
  // An empty routine gives 0, which no started routine has because ids count from 1.
  if (!h) return 0;
  RoutineId id = nextId_++;
  h.promise().scheduler = this;
  h.promise().id = id;
  Entry e;
  e.id = id;
  e.order = nextOrder_++;
  e.owner = owner;
  e.routine = h;
  entries_.push_back(e);
  // A routine runs at once until its first wait.
  resume(entries_.size() - 1);
  // The entry may already be gone if the routine ended before its first wait, so the id comes from
  // the local copy. An exception from that first stretch leaves through start().
  return id;
}

void Scheduler::resume(size_t index) {
  Routine::Handle h = entries_[index].routine;
  Routine::Handle outer = tRunning;
  tRunning = h;
  ++depth_;
  h.resume();
  --depth_;
  // Restored before finish() below, which would otherwise take h for the running routine and not
  // destroy its frame.
  tRunning = outer;
  // The vector may have grown while the routine ran: find the entry again by its id.
  Entry* e = findRoutine(h.promise().id);
  // Copied out first: the promise lives in the frame that finish() destroys.
  std::exception_ptr error = h.promise().error;
  if (e == nullptr) return;
  if (h.done() || e->dead) finish(*e);
  if (depth_ == 0) compact();
  if (error) std::rethrow_exception(error);
}

void Scheduler::finish(Entry& e) {
  // A routine that stops itself is only marked dead here; resume() destroys its frame once it has
  // suspended.
  if (e.routine && e.routine != tRunning) {
    e.routine.destroy();
    e.routine = {};
  }
  e.dead = true;
  e.waiting = false;
}

Scheduler::Entry* Scheduler::findRoutine(RoutineId id) {
  // Delayed calls all have id 0 and no frame, so the second test keeps them out. A dead routine
  // that still has its frame is found, which resume() needs.
  for (Entry& e : entries_)
    if (e.id == id && e.routine) return &e;
  return nullptr;
}
const Scheduler::Entry* Scheduler::findRoutine(RoutineId id) const {
  for (const Entry& e : entries_)
    if (e.id == id && e.routine) return &e;
  return nullptr;
}

void Scheduler::stop(RoutineId id) {
  if (Entry* e = findRoutine(id)) finish(*e);
}

bool Scheduler::running(RoutineId id) const {
  const Entry* e = findRoutine(id);
  return e && !e->dead;
}

void Scheduler::stopAllOf(Handle owner) {
  for (Entry& e : entries_)
    if (e.owner == owner && !e.dead) finish(e);
}

void Scheduler::callLater(Handle owner, const OperationInfo& operation, double delay) {
  Entry e;
  e.order = nextOrder_++;
  e.owner = owner;
  // Only the address is kept, so the operation must outlive the entry.
  e.operation = &operation;
  e.clock = Clock::Game;
  e.due = time_.time + delay;
  e.waiting = true;
  entries_.push_back(e);
}

void Scheduler::cancelCalls(Handle owner, std::string_view operation) {
  for (Entry& e : entries_)
    if (e.operation && e.owner == owner && e.operation->name == operation) e.dead = true;
}

bool Scheduler::hasCalls(Handle owner, std::string_view operation) const {
  for (const Entry& e : entries_)
    if (!e.dead && e.operation && e.owner == owner && e.operation->name == operation) return true;
  return false;
}

void Scheduler::waitGame(RoutineId id, double seconds) {
  Entry* e = findRoutine(id);
  assert(e);
  e->clock = Clock::Game;
  e->due = time_.time + seconds;
  // A new number for each wait, so ties follow when the waits began, not when the routines
  // started.
  e->order = nextOrder_++;
  e->waiting = true;
}

void Scheduler::waitReal(RoutineId id, double seconds) {
  Entry* e = findRoutine(id);
  assert(e);
  e->clock = Clock::Real;
  e->due = time_.realTime + seconds;
  e->order = nextOrder_++;
  e->waiting = true;
}

void Scheduler::waitFrame(RoutineId id) {
  Entry* e = findRoutine(id);
  assert(e);
  e->clock = Clock::Frame;
  // A wait begun in frame 10 is due in frame 11, even if runDue() has yet to run in frame 10.
  e->dueFrame = time_.frameCount + 1;
  e->order = nextOrder_++;
  e->waiting = true;
}

// Game times are sums of frame lengths; a wait of exactly 0.5 s must not miss its frame by rounding.
static constexpr double kTimeSlack = 1e-7;

bool Scheduler::isDue(const Entry& e) const {
  if (e.dead || !e.waiting) return false;
  switch (e.clock) {
    case Clock::Game:
      return e.due <= time_.time + kTimeSlack;
    case Clock::Real:
      return e.due <= time_.realTime + kTimeSlack;
    case Clock::Frame:
      return e.dueFrame <= time_.frameCount;
  }
  return false;
}

void Scheduler::runDue() {
  due_.clear();
  for (size_t i = 0; i < entries_.size(); ++i)
    if (isDue(entries_[i])) due_.push_back(i);
  // Earliest due first; ties (and frame waits, due "now") in the order their waits began.
  auto key = [this](size_t i) {
    const Entry& e = entries_[i];
    // Real and frame waits sort as due now: at time 2.0, a call due at 1.99 goes before them.
    return e.clock == Clock::Game ? e.due : time_.time;
  };
  std::sort(due_.begin(), due_.end(), [&](size_t a, size_t b) {
    double ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return entries_[a].order < entries_[b].order;
  });
  ++depth_;
  for (size_t index : due_) {
    Entry& e = entries_[index];
    // Something run earlier in this pass may have stopped or cancelled this one.
    if (e.dead || !e.waiting) continue;
    auto* owner = static_cast<Component*>(componentSlots().get(e.owner));
    if (owner == nullptr || owner->destroyed()) {
      // Its behaviour is gone: the routine or call ends without running.
      finish(e);
      continue;
    }
    e.waiting = false;
    if (e.routine) {
      resume(index);
    } else {
      // Marked before the call, which may add entries and move the vector, leaving e dangling.
      e.dead = true;
      e.operation->call(static_cast<Behaviour&>(*owner));
    }
  }
  --depth_;
  if (depth_ == 0) compact();
}

size_t Scheduler::pending() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

void Scheduler::compact() {
  // A dead entry that still has its frame stays until resume() has destroyed it.
  std::erase_if(entries_, [](const Entry& e) { return e.dead && !e.routine; });
}

void WaitSeconds::await_suspend(Routine::Handle h) const { h.promise().scheduler->waitGame(h.promise().id, seconds); }
void WaitRealMilliseconds::await_suspend(Routine::Handle h) const {
  // Milliseconds become the seconds realTime counts in: 3000 gives 3.0.
  h.promise().scheduler->waitReal(h.promise().id, milliseconds / 1000.0);
}
void WaitNextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->waitFrame(h.promise().id); }

}  // namespace heist
