/*
 * Forwards a behaviour's routines and delayed calls to the scene's scheduler, filed under the
 * behaviour's handle so they can be stopped or queried per owner. Operations are looked up by name
 * in the type's TypeInfo.
 */
#include "platform/scene/behaviour.h"

#include <stdexcept>
#include <string>

#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace heist {

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Only enabling notifies the scene; disabling just clears the flag, which isActive() reads.
  if (on) scene().activityChanged(object());
}

RoutineId Behaviour::startRoutine(Routine routine) { return scene().scheduler().start(std::move(routine), handle()); }

void Behaviour::stopRoutine(RoutineId id) { scene().scheduler().stop(id); }

void Behaviour::stopAllRoutines() { scene().scheduler().stopAllOf(handle()); }

// Throws std::logic_error for an undeclared name, so callers can use the reference unchecked.
static const OperationInfo& operationOf(const Behaviour& b, std::string_view name) {
  const OperationInfo* op = b.typeInfo().findOperation(name);
  if (op == nullptr)
    throw std::logic_error(b.typeInfo().name + " has no operation named \"" + std::string(name) +
                           "\" to call by name (declare it with .operation(...))");
  return *op;
}

void Behaviour::invoke(std::string_view operation, float delay) {
  scene().scheduler().callLater(handle(), operationOf(*this, operation), delay);
}

void Behaviour::cancelInvoke(std::string_view operation) {
  // Called only for its throw: a misspelt name fails here instead of cancelling nothing.
  // isInvoking() makes no such check.
  operationOf(*this, operation);
  scene().scheduler().cancelCalls(handle(), operation);
}

bool Behaviour::isInvoking(std::string_view operation) const {
  return scene().scheduler().hasCalls(handle(), operation);
}

void Behaviour::callOperation(std::string_view operation) { operationOf(*this, operation).call(*this); }

}  // namespace heist
