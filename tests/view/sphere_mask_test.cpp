// The see-through sphere: which walls grow it, how fast it grows and shrinks.
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "view/SphereMask.h"
#include "view_fixture.h"

namespace heist::test {
namespace {

// Places walls in front of a camera and calls the SphereMask's physics hook directly. A step looks
// along the camera's view for a wall on a masked layer: finding one near enough, it moves the
// sphere's scale a tenth of the way to kFullSize, otherwise a tenth of the way to zero. The sphere
// starts at zero scale, so any growth shows after one step.
class SphereMaskTest : public ViewFixture {
 protected:
  SphereMaskTest() {
    camera = &scene->create("camera");
    camera->setPosition(Vec3(0, 0, 0));  // looking along +z
    GameObject& s = scene->create("mask");
    s.setLocalScale(Vec3(0));
    mask = &s.add<SphereMask>();
    mask->mainCamera = camera;
    // Only layer 9 is in the mask; a wall on another layer must not count.
    mask->layer.bits = 1u << 9;
  }
  // A wall whose near face stands `distance` units ahead of the camera.
  void wall(float distance, int layer) {
    GameObject& w = scene->create("wall");
    w.setLayer(layer);
    // The box is 1 deep and centred on its object, so half a unit more puts the near face at
    // `distance`.
    w.setPosition(Vec3(0, 0, distance + 0.5f));
    w.add<BoxCollider>().size = Vec3(20, 20, 1);
  }
  Vec3 scale() const { return mask->object().localScale(); }
  GameObject* camera;
  SphereMask* mask;
};

struct WallCase {
  const char* name;
  float distance;
  int layer;
  bool grows;
};

class Walls : public SphereMaskTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(Walls, GrowTheSphereOnlyWhenNearAndMasked) {
  const WallCase& c = GetParam();
  wall(c.distance, c.layer);
  mask->onPhysicsStep();
  const Vec3 tenth = SphereMask::kFullSize * 0.1f;
  if (c.grows) {
    EXPECT_NEAR(scale().x, tenth.x, 1e-4f);
    EXPECT_NEAR(scale().y, tenth.y, 1e-4f);
    EXPECT_NEAR(scale().z, tenth.z, 1e-4f);
  } else {
    // Shrinking from zero stays at zero, so the comparison can be exact.
    EXPECT_EQ(scale(), Vec3(0));
  }
}

// The pair at 9.9 and 10.1 brackets the reach of 10 units. The unmasked wall is well within it, so
// only its layer can rule it out.
INSTANTIATE_TEST_SUITE_P(Table, Walls,
                         ::testing::Values(WallCase{"masked_9_9", 9.9f, 9, true},
                                           WallCase{"masked_10_1", 10.1f, 9, false},
                                           WallCase{"unmasked_near", 2.0f, 4, false},
                                           WallCase{"masked_touching", 0.5f, 9, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SphereMaskTest, ShrinksATenthPerStepOnceTheViewClears) {
  mask->object().setLocalScale(SphereMask::kFullSize);
  mask->onPhysicsStep();
  EXPECT_NEAR(scale().x / SphereMask::kFullSize.x, 0.9f, 1e-5f);
  // Ten steps in all, leaving 0.9^10 of the full size, about 0.349.
  steps(*mask, 9);
  EXPECT_NEAR(scale().y / SphereMask::kFullSize.y, std::pow(0.9f, 10.0f), 1e-5f);
  EXPECT_NEAR(scale().z / SphereMask::kFullSize.z, 0.35f, 0.005f);
}

TEST_F(SphereMaskTest, FollowsTheCamerasViewDirection) {
  wall(5.0f, 9);
  // Half a turn about the vertical points the view along -z, and the wall at z 5 is then behind
  // the camera.
  camera->setRotation(glm::angleAxis(glm::radians(180.0f), Vec3(0, 1, 0)));  // looking away from the wall
  mask->onPhysicsStep();
  EXPECT_EQ(scale(), Vec3(0));
}

TEST_F(SphereMaskTest, WithoutCameraDoesNothing) {
  wall(5.0f, 9);
  // A scale between zero and full size would show a step in either direction; with the wall in
  // reach, a working camera would make it grow.
  mask->object().setLocalScale(Vec3(3));
  mask->mainCamera = nullptr;
  steps(*mask, 5);
  EXPECT_EQ(scale(), Vec3(3));
}

}  // namespace
}  // namespace heist::test
