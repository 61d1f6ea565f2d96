// Particle effects simulated in headless scenes: where a burst flies, how gravity and drag bend it, how
// many a steady rate makes, and that a finished effect removes its object (template copies included).
#include <algorithm>
#include <cmath>

#include "platform/render/particle_emitter.h"
#include "platform/render/particle_system.h"
#include "platform/scene/ref.h"
#include "platform/scene/scene_file.h"
#include "render_fixture.h"

namespace heist::test {
namespace {

using Json = nlohmann::json;

// Each effect() call loads a fresh scene and hands it to adopt(). The other helpers look things up
// through scene() on every call, so one test can build several scenes in turn, provided it keeps
// no pointer from an earlier one.
class Particles : public RenderFixture {
 protected:
  // A scene of one effect object at `at` with the emitter's fields, plus a template copy of the same.
  Scene& effect(Json fields, Vec3 at = Vec3(0.0f)) {
    // The fields come by value, so adding the type here leaves the caller's Json alone, and the
    // placed object and the template get the same emitter.
    fields["type"] = "ParticleEmitter";
    Json doc = {{"objects", {{{"name", "Effect"}, {"position", {at.x, at.y, at.z}}, {"components", {fields}}}}},
                {"templates", {{{"name", "Puff"}, {"id", "puff"}, {"components", {fields}}}}}};
    return adopt(loadScene(doc, "particles.json", services));
  }
  ParticleEmitter* emitter(const char* name = "Effect") {
    // Null once the object is gone or when it has no emitter, so tests that outlast an effect
    // watch it through a Ref instead.
    GameObject* o = scene().find(name);
    return o ? o->get<ParticleEmitter>() : nullptr;
  }
  size_t liveObjects() {
    size_t n = 0;
    // The scene's list also holds templates and may still hold destroyed objects. Both are
    // skipped, so the count covers placed objects and copies.
    for (const auto& o : scene().objects())
      if (!o->destroyed() && !o->isTemplate()) ++n;
    return n;
  }
};

TEST_F(Particles, ABurstIsBornWhereTheObjectStandsAndFliesOutInItsCone) {
  struct Case {
    const char* name;
    float spread;  // degrees
    Vec3 direction;
  };
  // The spread is the angle from the axis to the edge of the cone: 90 degrees is half a sphere and
  // 180 reaches every direction.
  for (Case c : {Case{"narrow up", 20.0f, {0, 1, 0}}, Case{"half sideways", 90.0f, {1, 0, 0}},
                 Case{"every way", 180.0f, {0, 1, 0}}}) {
    SCOPED_TRACE(c.name);
    effect({{"burst", 200},
            {"speed", 4.0},
            {"speedSpread", 0.5},
            {"spread", c.spread},
            {"direction", {c.direction.x, c.direction.y, c.direction.z}},
            {"lifetime", 5.0}},
           Vec3(2, 3, 4));
    frames(1);
    const auto& ps = emitter()->particles();
    ASSERT_EQ(ps.size(), 200u);
    float widest = 0.0f;
    for (const Particle& p : ps) {
      float v = glm::length(p.velocity);
      // A speedSpread of 0.5 takes up to half off the speed: 4 * (1 - 0.5) = 2 at the slowest, 4
      // at the fastest.
      EXPECT_GE(v, 2.0f - 1e-3f);
      EXPECT_LE(v, 4.0f + 1e-3f);
      // Rounding can put the dot product of two unit vectors just past 1, where acos gives NaN,
      // hence the clamp.
      float angle = glm::degrees(std::acos(std::clamp(glm::dot(p.velocity / v, c.direction), -1.0f, 1.0f)));
      EXPECT_LE(angle, c.spread + 0.1f);
      widest = std::max(widest, angle);
      EXPECT_LT(glm::distance(p.position, Vec3(2, 3, 4)), 1e-4f) << "born at the object, moving from the next frame";
    }
    // The widest of the 200 must pass 16, 72 and 144 degrees in the three cases, so particles all
    // sent along the axis would fail.
    EXPECT_GT(widest, c.spread * 0.8f) << "the cone is filled out, not a line";
  }
}

TEST_F(Particles, GravityAndDragBendTheFlightAsTheFormulaSays) {
  struct Case {
    float speed, gravity, drag;
  };
  const double t = 1.0;  // 60 frames
  // The expected heights are -5, 5, 5 - 5 = 0 and 6 * (1 - e^-1.5) / 1.5, about 3.11. No case has
  // both gravity and drag, because the drag formula below leaves gravity out.
  for (Case c : {Case{0, 10, 0}, Case{5, 0, 0}, Case{5, 10, 0}, Case{6, 0, 1.5f}}) {
    SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " gravity " << c.gravity << " drag " << c.drag);
    effect({{"burst", 1},
            {"speed", c.speed},
            {"spread", 0},
            {"direction", {0, 1, 0}},
            {"gravity", c.gravity},
            {"drag", c.drag},
            {"lifetime", 10.0}});
    // Particles do not move in the frame they are born in, so this frame is run apart and the next
    // 60 make exactly t = 1.
    frames(1);  // born
    frames(60);
    float y = emitter()->particles().at(0).position.y;
    // Without drag: v t - g t^2 / 2. With drag k: v (1 - e^-kt) / k.
    double expect = c.drag > 0 ? c.speed * (1 - std::exp(-c.drag * t)) / c.drag : c.speed * t - 0.5 * c.gravity * t * t;
    // The simulation goes in steps, so 3% is allowed, with a floor of 0.03 for the case that ends
    // at height 0.
    EXPECT_NEAR(y, expect, 0.03 * std::max(1.0, std::abs(expect)));
  }
}

TEST_F(Particles, ABurstFadesAndShrinksThenItsObjectIsGoneWithNothingLeft) {
  effect({{"burst", 12},
          {"speed", 1},
          {"lifetime", 0.5},
          {"size", 0.4},
          {"endSize", 0.0},
          {"colour", "#ff0000"},
          {"endColour", "#ffffff00"}});
  size_t before = liveObjects();
  frames(1);
  Ref<GameObject> o = scene().find("Effect");
  // Taken by value, since the emitter's list changes as frames run.
  const Particle first = emitter()->particles().at(0);
  EXPECT_FLOAT_EQ(emitter()->sizeOf(first), 0.4f);
  EXPECT_EQ(emitter()->colourOf(first), Vec4(1, 0, 0, 1));
  // Halfway, the size going from 0.4 to 0 is 0.2 and the alpha going from 1 to 0 is 0.5.
  frames(15);  // a quarter of a second on: halfway through their lives
  const Particle mid = emitter()->particles().at(0);
  EXPECT_NEAR(emitter()->sizeOf(mid), 0.2f, 0.02f);
  EXPECT_NEAR(emitter()->colourOf(mid).w, 0.5f, 0.05f);
  // Now 29 frames past birth, 0.483 s of the 0.5 s lifetime. The two frames after this check take
  // it to 31, past the end.
  frames(14);
  EXPECT_TRUE(o.live()) << "alive until the last particle dies";
  frames(2);
  EXPECT_FALSE(o.live()) << "a finished effect removes its object";
  EXPECT_EQ(liveObjects(), before - 1);
  EXPECT_EQ(ParticleSystem::of(scene())->aliveParticles(), 0u);
}

TEST_F(Particles, ASteadyRateMakesItsCountAndAOneShotRateEndsAfterItsDuration) {
  // 30 a second for 1 s, each living 0.5 s: 15 alive in the steady state, 30 born in all, gone by 1.5 s.
  effect({{"rate", 30.0}, {"duration", 1.0}, {"lifetime", 0.5}});
  Ref<GameObject> o = scene().find("Effect");
  // 0.75 s in, births and deaths balance at 30 * 0.5 = 15. One either way is allowed for where a
  // birth or death falls between frames.
  frames(45);
  EXPECT_NEAR(double(emitter()->particles().size()), 15.0, 1.0);
  // Frame 61 is just past the 1 s duration: emission has stopped, though the last particles are
  // still alive.
  frames(16);
  EXPECT_FALSE(emitter()->playing());
  frames(30);
  EXPECT_FALSE(o.live());

  // With no duration it plays as long as its object lives; destroyWhenDone false keeps a burst's object.
  effect({{"rate", 30.0}, {"lifetime", 0.5}});
  Ref<GameObject> fountain = scene().find("Effect");
  frames(600);
  EXPECT_TRUE(fountain.live());
  EXPECT_NEAR(double(emitter()->particles().size()), 15.0, 1.0);
  effect({{"burst", 3}, {"lifetime", 0.1}, {"destroyWhenDone", false}});
  Ref<GameObject> kept = scene().find("Effect");
  // Half a second is well past the 0.1 s lifetime, so the effect has finished and only
  // destroyWhenDone keeps its object.
  frames(30);
  EXPECT_TRUE(kept.live());
  EXPECT_TRUE(emitter()->finished());
  emitter()->play();
  frames(1);
  EXPECT_EQ(emitter()->particles().size(), 3u) << "played again on demand";
}

TEST_F(Particles, ATemplateNeverEmitsItsCopiesBurstWhereTheyArePutAndLeaveNothing) {
  effect({{"burst", 8}, {"lifetime", 0.3}, {"speed", 2}, {"playOnStart", true}});
  // The placed effect is removed first, so any particle or object counted later comes from the
  // template or its copies.
  scene().destroy(*scene().find("Effect"));
  frames(2);
  const GameObject* puff = nullptr;
  for (const auto& o : scene().objects())
    if (o->isTemplate() && o->name() == "Puff") puff = o.get();
  ASSERT_NE(puff, nullptr);
  EXPECT_TRUE(puff->get<ParticleEmitter>()->particles().empty());
  size_t before = liveObjects();
  // As the game spawns an effect: a copy at a point, made active.
  for (int i = 0; i < 5; ++i) scene().instantiate(*puff, Vec3(float(i) * 10, 1, 0), kIdentity).setActive(true);
  frames(1);
  // Five copies of 8 particles make 40, so the template, which has playOnStart set too, adds none.
  EXPECT_EQ(ParticleSystem::of(scene())->aliveParticles(), 40u);
  // The copies stand 10 units apart, so a burst born at the wrong one would miss the 0.1 limit by
  // far.
  for (const ParticleEmitter* e : ParticleSystem::of(scene())->shown())
    EXPECT_LT(glm::distance(e->particles()[0].position, e->object().position()), 0.1f);
  frames(20);
  EXPECT_EQ(liveObjects(), before) << "every copy removed itself";
  EXPECT_TRUE(puff->get<ParticleEmitter>()->particles().empty());
}

TEST_F(Particles, AnInactiveEffectWaitsAndTheCapHoldsTheCount) {
  effect({{"burst", 500}, {"maxParticles", 50}, {"lifetime", 1.0}});
  frames(1);
  EXPECT_EQ(emitter()->particles().size(), 50u);
  Json fields = {{"type", "ParticleEmitter"}, {"burst", 5}, {"lifetime", 1.0}};
  Json doc = {{"objects", {{{"name", "Effect"}, {"active", false}, {"components", {fields}}}}}};
  adopt(loadScene(doc, "particles.json", services));
  // An inactive effect must not use up its burst while it waits: all 5 particles appear in the
  // first frame after it is switched on.
  frames(10);
  EXPECT_TRUE(emitter()->particles().empty());
  scene().find("Effect")->setActive(true);
  frames(1);
  EXPECT_EQ(emitter()->particles().size(), 5u);
}

TEST_F(Particles, TheSameSceneGivesTheSameEffectEveryRun) {
  // Positions are compared exactly, so whatever scatters the particles has to start over with each
  // loaded scene. The check that the first two differ keeps a burst with no scatter from passing.
  auto run = [&] {
    effect({{"burst", 5}, {"speed", 3}, {"radius", 0.5}, {"lifetime", 2.0}});
    frames(10);
    std::vector<Vec3> at;
    for (const Particle& p : emitter()->particles()) at.push_back(p.position);
    return at;
  };
  std::vector<Vec3> a = run(), b = run();
  EXPECT_EQ(a, b);
  EXPECT_NE(a[0], a[1]);
}

TEST_F(Particles, BadFieldsAreNamedWithTheirPath) {
  struct Case {
    const char* field;
    Json value;
  };
  // One bad field per scene, so the name found in the message can only come from that field. Some
  // values lie just on the wrong side of a limit, such as a lifetime of 0 or a lifetimeSpread of
  // 1.
  for (const Case& c : {Case{"lifetime", 0}, Case{"burst", -1}, Case{"rate", -2}, Case{"spread", 200},
                        Case{"maxParticles", 0}, Case{"size", -0.1}, Case{"speedSpread", 1.5},
                        Case{"lifetimeSpread", 1}, Case{"drag", -1}, Case{"duration", "inf"}}) {
    SCOPED_TRACE(c.field);
    Json fields = {{"type", "ParticleEmitter"}, {c.field, c.value}};
    Json doc = {{"objects", {{{"name", "Effect"}, {"components", {fields}}}}}};
    std::string message = loadError(doc.dump());
    EXPECT_NE(message.find(c.field), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace heist::test
