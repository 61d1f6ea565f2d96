#include "platform/render/particle_system.h"

#include <algorithm>

#include "platform/render/particle_emitter.h"
#include "platform/scene/scene.h"
#include "platform/time/game_time.h"

namespace heist {

// With the interface: after the frame's hooks and routines (an effect spawned by either starts in the same
// frame), before the removal of what was destroyed.
static const SceneSystemRegistrar particlesRegistrar{
    {"particles", "", {FramePhase::Interface}, [](Scene& scene) { return std::make_unique<ParticleSystem>(scene); }}};

ParticleSystem::ParticleSystem(Scene& scene) : scene_(scene) {
  // Room for a scene's effects and the templates they are copied from, so spawning one allocates no list.
  emitters_.reserve(64);
  pass_.reserve(64);
  shown_.reserve(64);
}

ParticleSystem* ParticleSystem::of(const Scene& scene) { return scene.system<ParticleSystem>(); }

void ParticleSystem::add(ParticleEmitter& e) {
  if (std::find(emitters_.begin(), emitters_.end(), &e) != emitters_.end()) return;
  emitters_.push_back(&e);
  // The frame's lists grow with the effects, here where an effect is made, not in a later frame's pass.
  if (pass_.capacity() < emitters_.capacity()) pass_.reserve(emitters_.capacity());
  if (shown_.capacity() < emitters_.capacity()) shown_.reserve(emitters_.capacity());
}

void ParticleSystem::remove(ParticleEmitter& e) { std::erase(emitters_, &e); }

uint64_t ParticleSystem::nextSeed() { return ++seeds_ * 0x2545F4914F6CDD1Dull; }

namespace {

bool isShown(const ParticleEmitter& e) {
  return !e.destroyed() && !e.object().isTemplate() && e.object().activeInHierarchy() && !e.particles().empty();
}

}  // namespace

const std::vector<const ParticleEmitter*>& ParticleSystem::shown() const {
  shown_.clear();
  for (const ParticleEmitter* e : emitters_)
    if (isShown(*e)) shown_.push_back(e);
  return shown_;
}

size_t ParticleSystem::aliveParticles() const {
  size_t n = 0;
  for (const ParticleEmitter* e : emitters_)
    if (isShown(*e)) n += e->particles().size();
  return n;
}

void ParticleSystem::run(FramePhase, float seconds) {
  // By handle, from a copy: removing a finished effect's object detaches emitters while we go.
  pass_.clear();
  for (ParticleEmitter* e : emitters_) pass_.push_back(e->handle());
  for (Handle h : pass_) {
    auto* e = static_cast<ParticleEmitter*>(static_cast<Component*>(componentSlots().get(h)));
    if (e == nullptr || e->destroyed()) continue;
    GameObject& o = e->object();
    if (o.isTemplate() || o.destroyed() || !o.activeInHierarchy()) continue;
    e->simulate(seconds);
    if (e->destroyWhenDone && e->finished()) scene_.destroy(o);
  }
}

}  // namespace heist
