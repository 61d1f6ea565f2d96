// Ten minutes of game time of random play: drags in every direction and strength, lifts, taps, jumps and
// the odd knock-out. Nothing may become NaN or infinite, and no body may fly off faster than 100 units/s.
#include <cmath>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "platform/physics/rigid_body.h"
#include "player/RagdollController.h"
#include "rig_world.h"

namespace heist::test {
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

namespace {

// Random play as a player's finger and keyboard give it: drags of every direction and strength, releases,
// and jumps on Space. Three minutes of game time in the suite; HEIST_SOAK_MINUTES=30 (and HEIST_SOAK_SEED)
// run the long soak. In every frame: nothing NaN, no part faster than 100 units/s, no part into the ground;
// and a robber knocked off its balance (a jump, a stumble) is balanced again within 3 s of touching down.
TEST(Soak, DragsReleasesAndJumpsKeepTheRobberWhole) {
  RigWorld w("scenes/test_flat.json");
  const char* seed = std::getenv("HEIST_SOAK_SEED");
  const char* minutes = std::getenv("HEIST_SOAK_MINUTES");
  std::mt19937 rng(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261224u);
  const int total = int(60 * 60 * (minutes ? std::strtod(minutes, nullptr) : 3.0));
  std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), share(0.1f, 1.0f);
  std::uniform_int_distribution<int> action(0, 9), holdFrames(10, 240);
  std::vector<RigidBody*> bodies;
  for (RigidBody* b : w.scene().findAll<RigidBody>())
    if (b->object().compareTag("Player")) bodies.push_back(b);
  float fastest = 0, lowest = 100, longestDown = 0;
  int framesLeft = 0;
  int unbalancedSince = -1, touchedSince = -1;
  for (int f = 0; f < total; ++f) {
    if (framesLeft-- <= 0) {
      framesLeft = holdFrames(rng);
      Vec3 hips = w.hips().position();
      int a = action(rng);
      if (glm::length(Vec2(hips.x, hips.z)) > 60.0f) {
        w.drag(glm::normalize(Vec2(-hips.x, -hips.z)) * 150.0f);  // far out: back toward the middle
      } else if (a < 6) {
        float t = angle(rng), s = share(rng) * 150.0f;
        w.drag(Vec2(std::sin(t), std::cos(t)) * s);
      } else if (a < 8) {
        w.lift();
      } else {
        w.input.pressKey("Space");
      }
    }
    w.frame();
    float low = 100;
    for (RigidBody* b : bodies) {
      Vec3 p = b->object().position(), v = b->velocity();
      ASSERT_TRUE(isFinite(p) && isFinite(v)) << b->object().name() << " at frame " << f;
      float s = glm::length(v);
      fastest = std::max(fastest, s);
      ASSERT_LE(s, 100.0f) << b->object().name() << " at frame " << f;
      low = std::min(low, p.y);
    }
    lowest = std::min(lowest, low);
    ASSERT_GT(low, -0.3f) << "a part went into the ground at frame " << f;
    // Off balance: from the first frame on the ground after losing it, three seconds to stand again.
    RagdollController& p = w.player();
    if (p.balanced) {
      unbalancedSince = touchedSince = -1;
    } else {
      if (unbalancedSince < 0) unbalancedSince = f;
      if (touchedSince < 0 && low < 0.5f) touchedSince = f;
      if (touchedSince >= 0) {
        longestDown = std::max(longestDown, (f - touchedSince) / 60.0f);
        ASSERT_LE(f - touchedSince, 3 * 60) << "still off balance 3 s after touching down, at frame " << f;
      }
    }
  }
  RecordProperty("fastest_body_speed", std::to_string(fastest));
  std::printf(
      "soak of %.0f min: fastest part %.1f units/s, lowest part at y %.2f, longest off balance on the ground %.2f s\n",
      total / 3600.0, fastest, lowest, longestDown);
}

}  // namespace

}  // namespace heist::test
