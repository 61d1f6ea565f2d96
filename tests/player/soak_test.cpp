// Ten minutes of game time of random play: drags in every direction and strength, lifts, taps, jumps and
// the odd knock-out. Nothing may become NaN or infinite, and no body may fly off faster than 100 units/s.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/physics/rigid_body.h"
#include "player/RagdollController.h"
#include "rig_world.h"

using namespace heist;
using heist::testing::RigWorld;

namespace {

TEST(Soak, TenMinutesOfRandomPlayStayFiniteAndBounded) {
  RigWorld w("scenes/test_flat.json");
  // Another seed can be tried with HEIST_SOAK_SEED; the default run is always the same one.
  const char* seed = std::getenv("HEIST_SOAK_SEED");
  std::mt19937 rng(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261223u);
  std::uniform_real_distribution<float> knob(-220.0f, 220.0f);
  std::uniform_int_distribution<int> action(0, 9);
  std::uniform_int_distribution<int> holdFrames(6, 120);
  std::vector<RigidBody*> bodies = w.scene().findAll<RigidBody>();
  float fastest = 0;
  int framesLeft = 0, lastAction = -1;
  const int total = 60 * 60 * 10;
  for (int f = 0; f < total; ++f) {
    if (framesLeft-- <= 0) {
      framesLeft = holdFrames(rng);
      Vec3 hips = w.hips().position();
      int a = action(rng);
      lastAction = a;
      if (glm::length(Vec2(hips.x, hips.z)) > 60.0f) {
        // Far out: steer back toward the middle of the ground.
        w.drag(Vec2(-hips.x, -hips.z));
      } else if (a < 5) {
        w.drag({knob(rng), knob(rng)});
      } else if (a < 7) {
        w.lift();
      } else if (a < 8) {
        w.drag({0, 0});  // finger down, knob centred
      } else if (a < 9) {
        w.player().Jump2();
      } else {
        w.player().ActivateRagdoll();
      }
    }
    w.frame();
    for (RigidBody* b : bodies) {
      Vec3 p = b->object().position(), v = b->velocity();
      ASSERT_TRUE(isFinite(p) && isFinite(v)) << b->object().name() << " at frame " << f;
      float s = glm::length(v);
      fastest = std::max(fastest, s);
      ASSERT_LE(s, 100.0f) << b->object().name() << " at frame " << f << " after action " << lastAction;
    }
  }
  RecordProperty("fastest_body_speed", std::to_string(fastest));
  std::printf("fastest body speed over the soak: %.1f units/s\n", fastest);
}

}  // namespace
