// Audible impacts of the robber: a contact that starts hard enough plays one random hit or impact sound
// through one source, never two at once. On a body part whose contacts it hears.
#pragma once

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class RagdollController;
class AudioSource;

class ImpactDetect : public Behaviour {
  HEIST_COMPONENT(ImpactDetect)
 public:
  // Kept for the scene; nothing uses it.
  Ref<RagdollController> RagdollPlayer;
  // Relative speeds (units per second) above which an impact, and a hit, sound plays.
  float ImpactForce = 4.0f;
  float KnockoutForce = 10.0f;
  std::vector<ClipRef> Impacts;
  std::vector<ClipRef> Hits;
  Ref<AudioSource> SoundSource;

  void onContact(const Contact& col) override;
};

}  // namespace heist
