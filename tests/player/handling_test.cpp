// The robber as a new player meets it, in real headless physics through the finger's input: left alone it
// stands still whichever way it faces, it comes to rest soon after a release, it runs upright at every
// drag speed, and a drag that turns or reverses neither tips it over nor loses its heading. The limits are
// what a player would see: a lean past 30 degrees reads as a stumble, drift of a third of a unit as a
// robber that will not keep still.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/rigid_body.h"
#include "player/RagdollController.h"
#include "rig_world.h"

namespace heist::test {
using heist::testing::RigWorld;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBodyHeight = 4.6f;

Vec3 flat(Vec3 v) { return Vec3(v.x, 0, v.z); }
Vec3 direction(float degrees) {
  float a = glm::radians(degrees);
  return Vec3(std::sin(a), 0, std::cos(a));  // 0 is +z (away from the camera), 90 is +x
}
Vec2 knobFor(float degrees, float share) {
  Vec3 d = direction(degrees) * 150.0f * share;
  return Vec2(d.x, d.z);
}
// The hips' facing on the ground, against a direction, degrees.
float headingError(const GameObject& hips, Vec3 dir) {
  Vec3 f = flat(hips.forward());
  if (glm::length(f) < 1e-4f) return 180.0f;
  float c = glm::clamp(glm::dot(glm::normalize(f), glm::normalize(dir)), -1.0f, 1.0f);
  return glm::degrees(std::acos(c));
}
// The share of samples within a limit.
float shareBelow(const std::vector<float>& v, float limit) {
  if (v.empty()) return 0;
  return float(std::count_if(v.begin(), v.end(), [&](float x) { return x < limit; })) / float(v.size());
}
float shareAbove(const std::vector<float>& v, float limit) {
  if (v.empty()) return 0;
  return float(std::count_if(v.begin(), v.end(), [&](float x) { return x > limit; })) / float(v.size());
}
std::string name(float degrees) { return std::to_string(int(std::lround(degrees))); }

// The robber placed facing a heading (degrees about world up from +z) on flat ground.
RigWorld facing(float degrees) {
  return RigWorld("scenes/test_flat.json", [degrees](nlohmann::json& doc) {
    float half = glm::radians(degrees) / 2;
    RigWorld::objectWithId(doc, "player")["rotation"] = {0, std::sin(half), 0, std::cos(half)};
  });
}

// --- Left alone ---

class LeftAlone : public ::testing::TestWithParam<float> {};

TEST_P(LeftAlone, StandsStillForTwoMinutes) {
  RigWorld w = facing(GetParam());
  w.frame();
  Vec3 start = w.hips().position();
  float worstTilt = 0, drift = 0, worstMeanSpin = 0, fastestSpin = 0;
  bool alwaysBalanced = true;
  int frame = 0;
  w.run(120.0, [&] {
    worstTilt = std::max(worstTilt, w.hipsTilt());
    drift = std::max(drift, glm::length(flat(w.hips().position() - start)));
    alwaysBalanced = alwaysBalanced && w.player().balanced;
    // Settled after a second: from then on the body is still, a foot ticking on the ground at most.
    if (++frame > 60) {
      worstMeanSpin = std::max(worstMeanSpin, w.meanSpin());
      fastestSpin = std::max(fastestSpin, w.fastestSpin());
    }
  });
  std::printf(
      "facing %s: worst hips tilt %.1f deg, drift %.3f units, parts turning at most %.3f rad/s on average "
      "(fastest part %.2f)\n",
      name(GetParam()).c_str(), worstTilt, drift, worstMeanSpin, fastestSpin);
  EXPECT_LT(worstTilt, 15.0f);
  EXPECT_TRUE(alwaysBalanced);
  EXPECT_LT(drift, 0.3f);
  EXPECT_LT(worstMeanSpin, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(EightHeadings, LeftAlone,
                         ::testing::Values(0.f, 45.f, 90.f, 135.f, 180.f, 225.f, 270.f, 315.f),
                         [](const auto& info) { return "facing" + name(info.param); });

// --- After a release ---

class Released : public ::testing::TestWithParam<float> {};

TEST_P(Released, ComesToRestWithinTwoSeconds) {
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  w.drag(knobFor(GetParam(), 1.0f));
  w.run(2.0);
  w.lift();
  Vec3 at = w.hips().position();
  float restFrom = -1, fastestLate = 0;
  int frame = 0;
  w.run(3.0, [&] {
    ++frame;
    float speed = glm::length(w.player().rb->velocity());
    if (speed >= 0.5f)
      restFrom = -1;
    else if (restFrom < 0)
      restFrom = frame / 60.0f;
    if (frame > 120) fastestLate = std::max(fastestLate, speed);
  });
  float travelled = glm::length(flat(w.hips().position() - at));
  std::printf("released heading %s: at rest from %.2f s, fastest after 2 s %.2f units/s, travelled %.2f\n",
              name(GetParam()).c_str(), restFrom, fastestLate, travelled);
  EXPECT_GE(restFrom, 0.0f) << "never came to rest";
  EXPECT_LE(restFrom, 2.0f);
  EXPECT_LT(travelled, kBodyHeight);
  EXPECT_TRUE(w.player().balanced);
}

INSTANTIATE_TEST_SUITE_P(EightDirections, Released,
                         ::testing::Values(0.f, 45.f, 90.f, 135.f, 180.f, 225.f, 270.f, 315.f),
                         [](const auto& info) { return "toward" + name(info.param); });

// --- Running upright ---

struct RunCase {
  float degrees, share;
  const char* name;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
class Running : public ::testing::TestWithParam<RunCase> {};

TEST_P(Running, TorsoUprightAndHeadHigh) {
  const RunCase c = GetParam();
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  float standingHead = w.player().Head->position().y;
  // A straight drag: first turned to face it by a slow drag (a tenth of a unit a second), then left
  // to settle.
  w.drag(knobFor(c.degrees, 0.01f));
  w.run(1.0);
  w.lift();
  w.run(1.0);
  Vec3 start = w.hips().position();
  std::vector<float> torso, head;
  w.drag(knobFor(c.degrees, c.share));
  w.run(5.0, [&] {
    torso.push_back(w.torsoTilt());
    head.push_back(w.player().Head->position().y / standingHead);
  });
  float moved = glm::dot(w.hips().position() - start, direction(c.degrees));
  float promised = 15.0f * c.share * 5.0f;
  float worst = *std::max_element(torso.begin(), torso.end());
  std::printf("%s: torso within 30 deg %.0f%% (worst %.0f), head above 80%% %.0f%%, moved %.1f of %.1f\n", c.name,
              100 * shareBelow(torso, 30), worst, 100 * shareAbove(head, 0.8f), moved, promised);
  EXPECT_GE(shareBelow(torso, 30.0f), 0.95f);
  EXPECT_LT(worst, 45.0f);
  EXPECT_GE(shareAbove(head, 0.8f), 0.95f);
  EXPECT_GE(moved, 0.75f * promised);
}

INSTANTIATE_TEST_SUITE_P(Drags, Running,
                         ::testing::Values(RunCase{0, 1.0f, "fullAway"}, RunCase{0, 0.5f, "halfAway"},
                                           RunCase{0, 0.25f, "quarterAway"}, RunCase{180, 1.0f, "fullToward"},
                                           RunCase{90, 0.5f, "halfRight"}, RunCase{225, 0.25f, "quarterBackLeft"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Turning and reversing ---

struct TurnCase {
  float turn, share;
  const char* name;
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
class Turning : public ::testing::TestWithParam<TurnCase> {};

// Four legs of 1.5 s, each turned from the one before; the drag never leaves the joystick.
TEST_P(Turning, KeepsUprightFollowsTheDragAndCoversTheGround) {
  const TurnCase c = GetParam();
  RigWorld w("scenes/test_flat.json");
  w.run(0.5);
  float worstTilt = 0, worstLateHeading = 0, worstShare = 10;
  float heading = 0;
  for (int leg = 0; leg < 4; ++leg) {
    Vec3 dir = direction(heading);
    Vec3 from = w.hips().position();
    w.drag(knobFor(heading, c.share));
    int frame = 0;
    w.run(1.5, [&] {
      ++frame;
      worstTilt = std::max(worstTilt, w.hipsTilt());
      if (frame >= 30) worstLateHeading = std::max(worstLateHeading, headingError(w.hips(), dir));
    });
    float covered = glm::dot(w.hips().position() - from, dir) / (15.0f * c.share * 1.5f);
    if (leg > 0) worstShare = std::min(worstShare, covered);
    heading += c.turn;
  }
  std::printf("%s: worst hips tilt %.0f deg, worst heading 0.5 s after a change %.0f deg, least leg %.0f%%\n", c.name,
              worstTilt, worstLateHeading, 100 * worstShare);
  EXPECT_LT(worstTilt, 30.0f);
  EXPECT_LT(worstLateHeading, 20.0f);
  EXPECT_GE(worstShare, 0.75f);
}

INSTANTIATE_TEST_SUITE_P(Drags, Turning,
                         ::testing::Values(TurnCase{180, 1.0f, "reverseFull"}, TurnCase{180, 0.5f, "reverseHalf"},
                                           TurnCase{90, 1.0f, "quarterTurnFull"}, TurnCase{-135, 1.0f, "sharpLeftFull"},
                                           TurnCase{135, 0.5f, "sharpRightHalf"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace heist::test
