// A particle effect on a scene object: a burst of particles when it starts playing and/or a steady rate,
// each particle flying out in a cone, pulled by gravity, slowed by drag, growing or shrinking and fading
// from one colour to another over its life. Simulated by the scene's ParticleSystem at the end of every
// frame (headless too); drawn by the renderer as camera-facing sprites. The object owns it.
//
// In a scene file:
//   {"type": "ParticleEmitter", "burst": 24, "lifetime": 0.6, "speed": 5, "spread": 180,
//    "size": 0.35, "endSize": 0.05, "colour": "#ffd23a", "endColour": "#ffffff00", "gravity": 12}
// A one-shot effect (a burst, no rate, or a rate for a `duration`) removes its object once its last
// particle has died, unless `destroyWhenDone` is false; an emitter with a rate and no duration plays
// for as long as its object lives.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/recycled_memory.h"

namespace heist {

struct Particle {
  Vec3 position{0.0f};  // world units
  Vec3 velocity{0.0f};  // units per second
  float age = 0.0f;     // seconds since birth
  float life = 1.0f;    // seconds it lives in all
};

// An effect's particles: the room comes from recycled memory, so an effect spawned in the middle of a round
// takes the list a finished one left behind.
using ParticleList = std::vector<Particle, recycled::Allocator<Particle>>;

class ParticleEmitter : public Component {
  HEIST_COMPONENT(ParticleEmitter)
 public:
  int32_t burst = 0;                       // particles born at once when the emitter starts playing
  float rate = 0.0f;                       // particles born per second while it emits
  float duration = 0.0f;                   // seconds it emits at `rate`; 0: for as long as it lives
  float lifetime = 1.0f;                   // seconds a particle lives
  float lifetimeSpread = 0.0f;             // 0 to 1: each particle's life is shortened by up to this share
  float speed = 1.0f;                      // units per second at birth
  float speedSpread = 0.0f;                // 0 to 1: each particle's speed is lowered by up to this share
  Vec3 direction{0.0f, 1.0f, 0.0f};        // the cone's axis, in the object's own axes
  float spread = 180.0f;                   // degrees from the axis a particle may fly; 180: every way
  float radius = 0.0f;                     // units: particles are born anywhere in this sphere about the object
  float size = 0.2f;                       // units across at birth
  float endSize = 0.2f;                    // units across at death
  Vec4 colour{1.0f};                       // at birth
  Vec4 endColour{1.0f, 1.0f, 1.0f, 0.0f};  // at death
  float gravity = 0.0f;                    // units per second squared, downward
  float drag = 0.0f;                       // share of the speed lost per second
  int32_t maxParticles = 256;              // alive at once; births beyond it are skipped
  bool playOnStart = true;                 // plays as soon as its object is active in the scene
  bool destroyWhenDone = true;             // a finished one-shot effect removes its object

  // Starts (or restarts) emitting: the burst is born at the next simulation step, where the object is then.
  void play();
  // No more births; particles alive fly on to the end of their lives.
  void stop();
  bool playing() const { return playing_; }
  // It has played, emits no more and its last particle has died.
  bool finished() const { return played_ && !emitting() && particles_.empty(); }
  const ParticleList& particles() const { return particles_; }
  // Size and colour of a particle at its age.
  float sizeOf(const Particle& p) const;
  Vec4 colourOf(const Particle& p) const;

  // Advances every particle and the emission by `seconds`. Called by the ParticleSystem.
  void simulate(float seconds);

  void onAttach() override;
  void onDetach() override;
  void onActiveChanged(bool activeInHierarchy) override;
  void checkFields(const FieldProblems& problems) const override;

 private:
  static constexpr int kCopiesReady = 4;  // copies of a template effect alive at once, with room made at load
  bool emitting() const;
  void spawn(int count);
  float random01();

  ParticleList particles_;
  bool playing_ = false;
  bool played_ = false;
  bool burstDue_ = false;
  float elapsed_ = 0.0f;  // seconds since play()
  float owed_ = 0.0f;     // fractional births carried to the next step
  uint64_t random_ = 0;
};

}  // namespace heist
