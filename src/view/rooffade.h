// Fades a lifting roof out of the picture: fully drawn at the height it starts at, gone once it has risen
// `fadeHeight` units, so the roof that glides up while the robber is inside (its `Roof`) never hangs across
// the camera's view. On the roof object, beside its `Roof`; it only draws, the roof's trigger stays as it is.
#pragma once

#include "platform/render/material.h"
#include "platform/scene/behaviour.h"

namespace heist {

class rooffade : public Behaviour {
  HEIST_COMPONENT(rooffade)
 public:
  float fadeHeight = 4.0f;  // units of lift over which the roof fades from whole to gone

  void onAttach() override;
  void onStart() override;
  void onFrame() override;

  // How much of the roof is drawn this frame: 1 at rest, 0 once it has risen `fadeHeight`.
  float amount() const { return amount_; }

 private:
  void makeCopy();
  // The see-through copy the rising roof draws with: made once when the roof starts and refilled from
  // whatever shared material the roof holds when it next rises (a repainted house fades in its new colours).
  MaterialRef faded_;
  MaterialRef fadedFrom_;  // the shared material the copy stands in for, put back once the roof is whole
  float rest_ = 0.0f;
  float amount_ = 1.0f;
};

}  // namespace heist
