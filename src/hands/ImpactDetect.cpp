/*
 * Turns the relative speed of a contact into at most one sound: hands::impactSound chooses the
 * category, and a random clip from the matching list goes to the shared source.
 */
#include "hands/ImpactDetect.h"

#include "hands/HandRules.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/contact.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/time/random.h"
#include "player/RagdollController.h"

namespace heist {

void ImpactDetect::onContact(const Contact& col) {
  AudioSource* source = SoundSource.get();
  if (source == nullptr) return;
  float s = glm::length(col.relativeVelocity);
  Random* random = scene().services().random;
  // Needs a non-empty list, which impactSound guarantees by answering Hit or Impact only when that
  // list has clips. Without a Random service the first clip plays.
  auto pick = [&](const std::vector<ClipRef>& clips) {
    int i = random ? random->range(0, int(clips.size())) : 0;
    source->setClip(clips[size_t(i)]);
    source->play();
  };
  // With the default thresholds, speed 12 gives Hit, but falls back to Impact when Hits is empty;
  // exactly 4 stays silent.
  switch (hands::impactSound(s, ImpactForce, KnockoutForce, source->isPlaying(), !Hits.empty(), !Impacts.empty())) {
    case hands::ImpactSound::Hit:
      pick(Hits);
      break;
    case hands::ImpactSound::Impact:
      pick(Impacts);
      break;
    case hands::ImpactSound::None:
      break;
  }
}

HEIST_REGISTER(ImpactDetect) {
  return std::move(describe<ImpactDetect>("ImpactDetect")
                       .field("RagdollPlayer", &ImpactDetect::RagdollPlayer)
                       .field("ImpactForce", &ImpactDetect::ImpactForce)
                       .field("KnockoutForce", &ImpactDetect::KnockoutForce)
                       .field("Impacts", &ImpactDetect::Impacts)
                       .field("Hits", &ImpactDetect::Hits)
                       .field("SoundSource", &ImpactDetect::SoundSource));
}

}  // namespace heist
