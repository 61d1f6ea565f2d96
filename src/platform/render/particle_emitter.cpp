#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/render/particle_system.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(ParticleEmitter) {
  return std::move(describe<ParticleEmitter>("ParticleEmitter")
                       .field("burst", &ParticleEmitter::burst)
                       .field("rate", &ParticleEmitter::rate)
                       .field("duration", &ParticleEmitter::duration)
                       .field("lifetime", &ParticleEmitter::lifetime)
                       .field("lifetimeSpread", &ParticleEmitter::lifetimeSpread)
                       .field("speed", &ParticleEmitter::speed)
                       .field("speedSpread", &ParticleEmitter::speedSpread)
                       .field("direction", &ParticleEmitter::direction)
                       .field("spread", &ParticleEmitter::spread)
                       .field("radius", &ParticleEmitter::radius)
                       .field("size", &ParticleEmitter::size)
                       .field("endSize", &ParticleEmitter::endSize)
                       .field("colour", &ParticleEmitter::colour)
                       .field("endColour", &ParticleEmitter::endColour)
                       .field("gravity", &ParticleEmitter::gravity)
                       .field("drag", &ParticleEmitter::drag)
                       .field("maxParticles", &ParticleEmitter::maxParticles)
                       .field("playOnStart", &ParticleEmitter::playOnStart)
                       .field("destroyWhenDone", &ParticleEmitter::destroyWhenDone));
}

namespace {

constexpr int32_t kMostParticles = 100000;

bool finiteAtLeast(float v, float low) { return std::isfinite(v) && v >= low; }

uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void ParticleEmitter::checkFields(const FieldProblems& problems) const {
  if (burst < 0) problems.fail("burst", "a burst is a count of particles, 0 or more");
  if (!finiteAtLeast(rate, 0.0f)) problems.fail("rate", "a rate is a finite number of particles a second, 0 or more");
  if (!finiteAtLeast(duration, 0.0f)) problems.fail("duration", "a duration is finite seconds, 0 or more");
  if (!std::isfinite(lifetime) || lifetime <= 0.0f) problems.fail("lifetime", "a lifetime is finite seconds above 0");
  if (!(lifetimeSpread >= 0.0f && lifetimeSpread < 1.0f))
    problems.fail("lifetimeSpread", "a lifetime spread is a share from 0 up to (not including) 1");
  if (!finiteAtLeast(speed, 0.0f)) problems.fail("speed", "a speed is finite units a second, 0 or more");
  if (!(speedSpread >= 0.0f && speedSpread <= 1.0f))
    problems.fail("speedSpread", "a speed spread is a share from 0 to 1");
  if (!(spread >= 0.0f && spread <= 180.0f)) problems.fail("spread", "a spread is an angle from 0 to 180 degrees");
  if (!finiteAtLeast(radius, 0.0f)) problems.fail("radius", "a radius is finite units, 0 or more");
  if (!finiteAtLeast(size, 0.0f)) problems.fail("size", "a size is finite units, 0 or more");
  if (!finiteAtLeast(endSize, 0.0f)) problems.fail("endSize", "a size is finite units, 0 or more");
  if (!std::isfinite(gravity)) problems.fail("gravity", "gravity is a finite number of units a second squared");
  if (!finiteAtLeast(drag, 0.0f)) problems.fail("drag", "drag is a finite share a second, 0 or more");
  if (maxParticles < 1 || maxParticles > kMostParticles)
    problems.fail("maxParticles", "at most 1 to " + std::to_string(kMostParticles) + " particles may be alive at once");
  if (!(std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z)))
    problems.fail("direction", "a direction is three finite numbers");
}

void ParticleEmitter::onAttach() {
  if (ParticleSystem* s = ParticleSystem::of(scene())) s->add(*this);
  // An effect's template, loaded with the scene: the room of the few copies that may play at once is made
  // now, not when the first of them bursts in the middle of a round.
  if (object().isTemplate() && maxParticles > 0) recycled::stock(size_t(maxParticles) * sizeof(Particle), kCopiesReady);
  if (playOnStart && object().activeInHierarchy() && !object().isTemplate()) play();
}

void ParticleEmitter::onDetach() {
  if (ParticleSystem* s = ParticleSystem::of(scene())) s->remove(*this);
}

void ParticleEmitter::onActiveChanged(bool activeInHierarchy) {
  // A copy of a template effect is made inactive and shown a moment later: it plays from then.
  if (activeInHierarchy && playOnStart && !played_ && !object().isTemplate()) play();
}

void ParticleEmitter::play() {
  playing_ = true;
  played_ = true;
  burstDue_ = burst > 0;
  elapsed_ = 0.0f;
  owed_ = 0.0f;
  if (ParticleSystem* s = ParticleSystem::of(scene())) random_ = s->nextSeed();
}

void ParticleEmitter::stop() { playing_ = false; }

bool ParticleEmitter::emitting() const {
  if (!playing_) return false;
  if (burstDue_) return true;
  if (rate <= 0.0f) return false;
  return duration <= 0.0f || elapsed_ < duration;
}

float ParticleEmitter::random01() { return float(splitmix(random_) >> 40) / float(1ull << 24); }

void ParticleEmitter::spawn(int count) {
  const GameObject& o = object();
  const Vec3 origin = o.position();
  const Quat turn = o.rotation();
  Vec3 axis = glm::length(direction) > 1e-6f ? glm::normalize(direction) : Vec3(0.0f, 1.0f, 0.0f);
  axis = glm::normalize(turn * axis);
  // Two directions square to the axis, to turn a cone-local direction into the world.
  const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
  const Vec3 side = glm::normalize(glm::cross(helper, axis));
  const Vec3 other = glm::cross(axis, side);
  const float cosSpread = std::cos(glm::radians(spread));
  // Room for as many as may live at once, taken the first time: an effect that plays costs one list.
  if (count > 0 && particles_.capacity() < size_t(maxParticles)) particles_.reserve(size_t(maxParticles));
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    // Uniform over the cap of the sphere within `spread` of the axis.
    const float c = 1.0f - random01() * (1.0f - cosSpread);
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float a = random01() * 6.2831853f;
    const Vec3 dir = axis * c + side * (s * std::cos(a)) + other * (s * std::sin(a));
    Particle p;
    p.position = origin;
    if (radius > 0.0f) {
      // A point in the ball: a direction and a radius that grows with the cube root.
      const float u = 2.0f * random01() - 1.0f, t = random01() * 6.2831853f;
      const float r = radius * std::cbrt(random01()), q = std::sqrt(std::max(0.0f, 1.0f - u * u));
      p.position += Vec3(q * std::cos(t), u, q * std::sin(t)) * r;
    }
    p.velocity = dir * (speed * (1.0f - speedSpread * random01()));
    p.life = lifetime * (1.0f - lifetimeSpread * random01());
    particles_.push_back(p);
  }
}

void ParticleEmitter::simulate(float seconds) {
  if (!(seconds >= 0.0f) || !std::isfinite(seconds)) return;
  // The old particles move first, so that those born in this step start where the object is.
  // Gravity taken whole over the step (the arc is exact at any frame rate); drag as exponential decay.
  const Vec3 pull(0.0f, -gravity, 0.0f);
  const float keep = std::exp(-drag * seconds);
  for (Particle& p : particles_) {
    p.age += seconds;
    p.position += p.velocity * seconds + pull * (0.5f * seconds * seconds);
    p.velocity = (p.velocity + pull * seconds) * keep;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

  if (!playing_) return;
  if (burstDue_) {
    burstDue_ = false;
    spawn(burst);
  }
  if (rate > 0.0f) {
    // Births over the part of this step that lies inside the emission's duration.
    float span = seconds;
    if (duration > 0.0f) span = std::clamp(duration - elapsed_, 0.0f, seconds);
    owed_ += rate * span;
    const int due = int(owed_);
    owed_ -= float(due);
    spawn(due);
  }
  elapsed_ += seconds;
  if (!emitting()) playing_ = false;
}

float ParticleEmitter::sizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  return size + (endSize - size) * t;
}

Vec4 ParticleEmitter::colourOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  return colour + (endColour - colour) * t;
}

}  // namespace heist
