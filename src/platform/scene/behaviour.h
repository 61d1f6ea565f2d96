// A behaviour: the game's script component. Public fields set by the scene, private state, hooks the
// platform calls, timed routines and delayed calls of its own named operations. Owned by its object.
#pragma once

#include <string_view>

#include "platform/scene/component.h"
#include "platform/time/routine.h"

namespace heist {

class Behaviour : public Component {
 public:
  // A disabled behaviour receives no hooks (its object may still be active).
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);

  // Starts a timed routine at once; it runs until its first wait. It ends by itself, when stopped,
  // or when this behaviour is destroyed.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // Calls one of this behaviour's own operations by name after `delay` game seconds. A name the
  // behaviour does not declare is a programmer error, reported at the call (never a silent no-op).
  void invoke(std::string_view operation, float delay);
  void cancelInvoke(std::string_view operation);
  bool isInvoking(std::string_view operation) const;
  // Calls a declared operation by name now (scene buttons use this).
  void callOperation(std::string_view operation);

 private:
  bool enabled_ = true;
};

}  // namespace heist
