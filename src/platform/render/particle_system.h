// The scene's particle effects: every ParticleEmitter registers here, and in every frame, once the hooks
// and routines have run, each one active in the scene is advanced by the frame's game time; finished
// one-shot effects remove their objects (taken away in the same frame's removal). One per scene, made with it; reach it
// with ParticleSystem::of(scene).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/scene_system.h"

namespace heist {

class ParticleEmitter;
class Scene;

class ParticleSystem : public SceneSystem {
 public:
  explicit ParticleSystem(Scene& scene);
  static ParticleSystem* of(const Scene& scene);

  void add(ParticleEmitter& e);
  void remove(ParticleEmitter& e);
  // Emitters that are active in the scene (not templates), for drawing. The list is the system's own,
  // refilled at each call (a drawn frame allocates nothing for it).
  const std::vector<const ParticleEmitter*>& shown() const;
  size_t aliveParticles() const;
  // A fresh seed for an emitter that starts playing: the scene's effects differ from one another, and a
  // run is the same every time.
  uint64_t nextSeed();

  void run(FramePhase phase, float seconds) override;

 private:
  Scene& scene_;
  std::vector<ParticleEmitter*> emitters_;
  std::vector<Handle> pass_;
  mutable std::vector<const ParticleEmitter*> shown_;
  uint64_t seeds_ = 0;
};

}  // namespace heist
