// A body given Bullet's swept-sphere threshold still has its fast motion caught: a ball fired at a thin
// wall stops at it, where one without the threshold goes straight through. The world skips the sweep for
// bodies without one; this holds it to Bullet's pass for those with one.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

struct SweptCase {
  const char* name;
  bool swept;
};

class Swept : public ::testing::TestWithParam<SweptCase> {};

TEST_P(Swept, AFastBallMeetsAThinWallOnlyWithTheThreshold) {
  Json ball = {{"name", "Ball"},
               {"position", {0, 0, 0}},
               {"components", {{{"type", "RigidBody"}, {"mass", 1}}, {{"type", "SphereCollider"}, {"radius", 0.1}}}}};
  Json wall = {
      {"name", "Wall"}, {"position", {5, 0, 0}}, {"components", {{{"type", "BoxCollider"}, {"size", {0.1, 4, 4}}}}}};
  SceneRun run(sceneWith({ball, wall}, {{"gravity", {0, 0, 0}}, {"substeps", 2}}, false));
  RigidBody& rb = run.get<RigidBody>("Ball");
  if (GetParam().swept) {
    rb.bullet()->setCcdMotionThreshold(0.05f);
    rb.bullet()->setCcdSweptSphereRadius(0.05f);
  }
  rb.setVelocity(Vec3(400, 0, 0));  // 4 units a substep: the wall, 5 away, lies inside the second
  run.step(1);
  const float x = run.find("Ball").position().x;
  if (GetParam().swept) {
    EXPECT_LT(x, 5.0f - 0.05f);          // short of the wall's face
    EXPECT_LT(rb.velocity().x, 200.0f);  // and slowed to reach no further than it
    EXPECT_GT(x, 4.0f);                  // after the free first substep
  } else {
    EXPECT_GT(x, 7.9f);  // through, as if the wall were not there
    EXPECT_FLOAT_EQ(rb.velocity().x, 400.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Threshold, Swept,
                         ::testing::Values(SweptCase{"WithThreshold", true}, SweptCase{"Without", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heist::test
