// The follow camera: blending fractions, the car's goal, clip planes, the start offset, missing references.
#include <cmath>

#include "platform/render/camera.h"
#include "view/SmoothCamera.h"
#include "view_fixture.h"

namespace heist::test {
namespace {

// Puts a SmoothCamera on the same object as its Camera and calls its hooks by hand, with no frames
// run. Each physics step moves position, tilt and field of view a fraction of the way to goals
// chosen by `incar`, and sets the clip planes. The constructor gives walking and driving clearly
// different values, so a result shows which set was used.
class SmoothCameraTest : public ViewFixture {
 protected:
  SmoothCameraTest() {
    player = &scene->create("player");
    GameObject& camObj = scene->create("camera");
    cam = &camObj.add<Camera>();
    sc = &camObj.add<SmoothCamera>();
    sc->target = player;
    sc->thiscam = cam;
    sc->Offset = Vec3(0, 10, -8);
    // The x of 99 is far from any expected position, so it would stand out if it ever entered the
    // car's goal.
    sc->caroffset = Vec3(99, 40, -20);
    sc->followSpeed = 0.5f;
    sc->carfollowspeed = 0.5f;
    sc->walkfov = 50;
    sc->carfov = 30;
    sc->speedfov = 0.5f;
    sc->anglechel = 45;
    sc->anglecar = 60;
  }
  Vec3 camPos() const { return sc->object().position(); }
  GameObject* player;
  Camera* cam;
  SmoothCamera* sc;
};

struct FractionCase {
  const char* name;
  float fraction;
  // Distance left to the goal after 1 and 2 steps, starting 16 units away.
  float after1, after2;
};

class Fractions : public SmoothCameraTest, public ::testing::WithParamInterface<FractionCase> {};

// With the player at the origin the goal is the walk offset, (0, 10, -8). The camera differs from
// it in x alone, so x is the distance left: at a half, 16 becomes 8 and then 4.
TEST_P(Fractions, CoverTheirShareOfTheDistance) {
  const FractionCase& c = GetParam();
  sc->followSpeed = c.fraction;
  player->setPosition(Vec3(0));
  sc->object().setPosition(Vec3(16, 10, -8));  // 16 units from the walk goal, along x
  sc->onPhysicsStep();
  EXPECT_NEAR(camPos().x, c.after1, 1e-4f);
  sc->onPhysicsStep();
  EXPECT_NEAR(camPos().x, c.after2, 1e-4f);
  EXPECT_NEAR(camPos().y, 10, 1e-4f);
}

// Fractions outside 0 to 1 act as the nearer end: -1 does not move the camera and 3 lands on the
// goal without overshooting.
INSTANTIATE_TEST_SUITE_P(Table, Fractions,
                         ::testing::Values(FractionCase{"zero", 0.0f, 16, 16}, FractionCase{"negative", -1.0f, 16, 16},
                                           FractionCase{"half", 0.5f, 8, 4}, FractionCase{"one", 1.0f, 0, 0},
                                           FractionCase{"above_one", 3.0f, 0, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SmoothCameraTest, CarFollowsXDividedBy1Point2WhateverCaroffsetXSays) {
  sc->incar = true;
  sc->carfollowspeed = 0.3f;
  player->setPosition(Vec3(12, 2, 5));
  // At 0.3 a step, 200 steps leave nothing measurable of the distance, so the position is the
  // goal: 12 / 1.2 = 10 in x and 5 - 20 = -15 in z.
  steps(*sc, 200);
  EXPECT_NEAR(camPos().x, 10.0f, 1e-3f);
  EXPECT_NEAR(camPos().z, 5.0f - 20.0f, 1e-3f);
}

TEST_F(SmoothCameraTest, CarHeightIsAbsolute) {
  sc->incar = true;
  // A full fraction reaches the goal in one step, so each height needs only one.
  sc->carfollowspeed = 1.0f;
  for (float y : {0.0f, 25.0f, -7.0f}) {
    player->setPosition(Vec3(0, y, 0));
    sc->onPhysicsStep();
    EXPECT_FLOAT_EQ(camPos().y, 40.0f) << "target at y " << y;
  }
}

TEST_F(SmoothCameraTest, ClipPlanesJumpInTheCarAndDecayAfter) {
  cam->farClip = 150.0f;
  sc->incar = true;
  sc->onPhysicsStep();
  EXPECT_FLOAT_EQ(cam->nearClip, 100.0f);
  EXPECT_FLOAT_EQ(cam->farClip, 350.0f);
  // Leaving the car sets the near plane back at once, while the far plane closes a tenth of the
  // gap to 150 each step: 350 - 20 = 330.
  sc->incar = false;
  sc->onPhysicsStep();
  EXPECT_FLOAT_EQ(cam->nearClip, 0.01f);
  EXPECT_NEAR(cam->farClip, 330.0f, 1e-3f);
  steps(*sc, 9);
  // 150 + 200 * 0.9^10
  EXPECT_NEAR(cam->farClip, 219.7f, 0.05f);
  EXPECT_NEAR(cam->farClip, 150.0f + 200.0f * std::pow(0.9f, 10.0f), 1e-2f);
}

TEST_F(SmoothCameraTest, FieldOfViewBlendsTowardTheMode) {
  cam->fieldOfView = 60.0f;
  sc->onPhysicsStep();
  // Half of the way from 60 to the walking 50. The car's 30 then takes it from 55 to 42.5.
  EXPECT_FLOAT_EQ(cam->fieldOfView, 55.0f);
  sc->incar = true;
  sc->onPhysicsStep();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 42.5f);
  sc->speedfov = 7.0f;  // clamped to 1
  sc->onPhysicsStep();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 30.0f);
}

TEST_F(SmoothCameraTest, TiltIsAboutWorldXOnlyAndBlendsATenthPerStep) {
  sc->object().setRotation(kIdentity);
  sc->onPhysicsStep();
  const Quat goal = glm::angleAxis(glm::radians(45.0f), Vec3(1, 0, 0));
  // A normalised blend of nine tenths old and one tenth goal, the same sum a step has to produce.
  const Quat expected = glm::normalize(kIdentity * 0.9f + goal * 0.1f);
  // The dot product of two unit quaternions is 1 when they are the same rotation.
  EXPECT_NEAR(glm::dot(sc->object().rotation(), expected), 1.0f, 1e-5f);
  steps(*sc, 300);
  const Vec3 fwd = sc->object().forward();
  EXPECT_NEAR(fwd.x, 0.0f, 1e-4f);                            // no turn about the vertical
  EXPECT_NEAR(fwd.y, -std::sin(glm::radians(45.0f)), 1e-3f);  // looking down
  EXPECT_NEAR(sc->object().right().y, 0.0f, 1e-4f);           // no roll
}

TEST_F(SmoothCameraTest, StartUsesTheWalkOffsetEvenInTheCar) {
  sc->incar = true;
  player->setPosition(Vec3(3, 1, 2));
  sc->onStart();
  // The start places the camera exactly, with no blending: (3, 1, 2) + (0, 10, -8). The car's goal
  // would have put y at 40.
  EXPECT_EQ(camPos(), Vec3(3, 11, -6));
}

TEST_F(SmoothCameraTest, MissingTargetOrCameraFreezesEverything) {
  // None of these values is a goal, so a step that did run would change them.
  cam->fieldOfView = 60.0f;
  cam->nearClip = 0.3f;
  cam->farClip = 500.0f;
  sc->object().setPosition(Vec3(1, 2, 3));
  const Quat rot = sc->object().rotation();
  auto unchanged = [&](const char* why) {
    EXPECT_EQ(camPos(), Vec3(1, 2, 3)) << why;
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f) << why;
    EXPECT_FLOAT_EQ(cam->nearClip, 0.3f) << why;
    EXPECT_FLOAT_EQ(cam->farClip, 500.0f) << why;
    EXPECT_EQ(sc->object().rotation(), rot) << why;
  };
  sc->target = nullptr;
  steps(*sc, 3);
  unchanged("no target");
  // The target is put back first, so the next case lacks the camera alone.
  sc->target = player;
  sc->thiscam = nullptr;
  steps(*sc, 3);
  unchanged("no camera");
  sc->thiscam = cam;
  scene->destroy(*player);
  // The object goes only with this call. The test leaves `target` as it was, so the camera has to
  // notice by itself that its target is gone.
  scene->flushDestroyed();
  steps(*sc, 3);
  unchanged("target destroyed");
}

}  // namespace
}  // namespace heist::test
