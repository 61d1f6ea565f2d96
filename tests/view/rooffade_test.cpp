// A lifting roof fades out of the picture: whole at rest, see-through on the way up, not drawn once it has
// risen its fade height, and whole again, in its house's shared colours, once it is back down.
#include "view/rooffade.h"

#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "view/Roof.h"
#include "view_fixture.h"

namespace heist::test {
namespace {

class RoofFade : public ViewFixture {
 protected:
  RoofFade() {
    GameObject& r = scene->create("roof");
    r.setPosition(Vec3(0, 5, 0));
    shared = Material::make("roof_red", Vec4(0.9f, 0.3f, 0.2f, 1.0f));
    renderer = &r.add<MeshRenderer>();
    renderer->setMaterial(shared);
    fade = &r.add<rooffade>();
    fade->onStart();
  }
  void liftTo(float lift) {
    fade->object().setPosition(Vec3(0, 5 + lift, 0));
    fade->onFrame();
  }
  MaterialRef shared;
  MeshRenderer* renderer;
  rooffade* fade;
};

TEST_F(RoofFade, FollowsTheLiftAndLeavesTheSharedMaterialAlone) {
  struct Case {
    float lift, amount;
    bool drawn;
  } cases[] = {{0.0f, 1.0f, true}, {1.0f, 0.75f, true}, {3.0f, 0.25f, true}, {4.0f, 0.0f, false}, {7.0f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lift);
    liftTo(c.lift);
    EXPECT_NEAR(fade->amount(), c.amount, 1e-5f);
    EXPECT_EQ(renderer->visible(), c.drawn);
    if (c.drawn) {
      EXPECT_NEAR(renderer->material()->colour.w, c.amount, 1e-5f);
    }
    EXPECT_FLOAT_EQ(shared->colour.w, 1.0f) << "every other roof of the colour stays whole";
  }
  liftTo(0.0f);
  EXPECT_TRUE(renderer->visible());
  EXPECT_FLOAT_EQ(renderer->material()->colour.w, 1.0f) << "whole again at rest: opaque, casting its shadow";
  EXPECT_EQ(Vec3(renderer->material()->colour), Vec3(shared->colour));
  EXPECT_EQ(renderer->material(), shared) << "back on the shared material itself";
}

// A house repainted between two visits (a new round's scheme): the next rise fades in the new colours,
// and rest puts the new shared material back, leaving the old one alone.
TEST_F(RoofFade, ARepaintedRoofFadesInItsNewColours) {
  liftTo(2.0f);
  const Material* copy = renderer->material().get();
  liftTo(0.0f);
  MaterialRef blue = Material::make("roof_blue", Vec4(0.2f, 0.3f, 0.9f, 1.0f));
  renderer->setMaterial(blue);
  liftTo(2.0f);
  EXPECT_EQ(renderer->material().get(), copy) << "one see-through copy per roof, refilled";
  EXPECT_EQ(Vec3(renderer->material()->colour), Vec3(blue->colour));
  EXPECT_NEAR(renderer->material()->colour.w, 0.5f, 1e-5f);
  EXPECT_EQ(renderer->material()->copiedFrom, "roof_blue");
  liftTo(0.0f);
  EXPECT_EQ(renderer->material(), blue);
  EXPECT_FLOAT_EQ(blue->colour.w, 1.0f);
  EXPECT_EQ(Vec3(shared->colour), Vec3(0.9f, 0.3f, 0.2f));
}

// Played with the roof's own lift: a few steps after the player comes in the roof is already fading, and
// it is gone long before the lift is over.
TEST_F(RoofFade, IsGoneWhileTheRoofIsRaised) {
  Roof& roof = fade->object().add<Roof>();
  roof.onStart();
  GameObject& hips = scene->create("hips");
  hips.setTag("Player");
  roof.onZoneEntered(hips.add<BoxCollider>());
  steps(roof, 5);
  fade->onFrame();
  EXPECT_GT(fade->amount(), 0.0f);
  EXPECT_LT(fade->amount(), 1.0f);
  steps(roof, 40);
  fade->onFrame();
  EXPECT_FALSE(renderer->visible());
}

}  // namespace
}  // namespace heist::test
