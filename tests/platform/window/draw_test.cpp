// How the renderer draws a frame, seen in the picture and its counts: the sky only where it can show, with
// nothing left undrawn around it; what the sea hides is left out.
#include <functional>

#include "offscreen_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene.h"

namespace heist::test {
namespace {

class Draw : public OffscreenFixture {
 protected:
  // An empty island: the renderer's own sea under a camera 6 units up, tilted down by `tilt` degrees, with
  // an orange sky no part of the sea comes near.
  Scene& seaAndSky(float tilt, float height = 6.0f, const std::function<void(Scene&)>& more = {}) {
    Scene& s = empty();
    GameObject& cam = s.create("camera");
    Camera& c = cam.add<Camera>();
    c.background = Vec4(1.0f, 0.45f, 0.1f, 1.0f);
    c.farClip = 150.0f;
    c.nearClip = 0.1f;
    cam.setPosition(Vec3(0.0f, height, 0.0f));
    cam.setRotation(eulerDegrees(Vec3(tilt, 0.0f, 0.0f)));
    if (more) more(s);
    s.start();
    return s;
  }
};

// From looking up at the sky to looking straight down at the sea: every pixel is sky or sea, none is left
// with the colour the frame was cleared to, and where the horizon is in view both show.
TEST_F(Draw, SkyAndSeaLeaveNoPixelUndrawn) {
  const struct {
    float tilt;
    bool skyShows, seaShows;
  } cases[] = {{-30.0f, true, false}, {0.0f, true, true},   {4.0f, true, true},
               {25.0f, true, true},   {40.0f, false, true}, {90.0f, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tilt);
    Scene& s = seaAndSky(c.tilt);
    Pixels p = shoot("sky_" + std::to_string(int(c.tilt)));
    int cleared = 0, sky = 0, sea = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* px = p.at(x, y);
        cleared += colourDistance(px, 128, 184, 230) < 12;
        // The sky is orange-red, the sea blue (also where it fades into the haze).
        (px[0] > px[2] + 40 ? sky : sea) += px[0] > px[2] + 40 || px[2] > px[0] + 20;
      }
    EXPECT_EQ(cleared, 0);
    const int all = p.width * p.height;
    EXPECT_EQ(sky > all / 50, c.skyShows) << sky << " sky pixels";
    EXPECT_EQ(sea > all / 50, c.seaShows) << sea << " sea pixels";
    (void)s;
    endScene();
  }
}

// Seen from above, a piece wholly beneath the renderer's own sea (at -0.35) is neither drawn nor cast; one
// that reaches above it is, and so is everything seen from beneath the sea.
TEST_F(Draw, WhatLiesWhollyBeneathTheSeaIsLeftOut) {
  const struct {
    float camera, tilt, boxTop;
    bool drawn;
  } cases[] = {{6.0f, 40.0f, -0.5f, false}, {6.0f, 40.0f, -0.3f, true}, {-2.0f, 0.0f, -0.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera at " << c.camera << ", box top at " << c.boxTop);
    seaAndSky(c.tilt, c.camera, [&](Scene& s) {
      GameObject& box = s.create("box");
      box.setPosition(Vec3(0.0f, c.boxTop - 0.5f, 8.0f));
      box.add<MeshRenderer>().size = Vec3(2.0f, 1.0f, 2.0f);
      s.create("sun").add<Light>();
    });
    shoot("beneath_the_sea");
    EXPECT_EQ(stats.instances, c.drawn ? 1 : 0);
    EXPECT_GT(stats.seaTiles, 0);
    EXPECT_EQ(stats.shadowCasters, c.drawn ? 1 : 0);
    endScene();
  }
}

// A scene's own sea renderer gives the sea its level and colour, and a new colour shows at once (the renewed
// world repaints its water): the renderer draws it in tiles, never the shape itself, and what lies wholly
// beneath its top is left out while what reaches above is drawn.
TEST_F(Draw, ASceneSeaRendererSetsTheSeasLevelAndColour) {
  MeshRenderer* water = nullptr;
  seaAndSky(90.0f, 6.0f, [&](Scene& s) {
    GameObject& sea = s.create("water");
    sea.setPosition(Vec3(0.0f, -1.5f, 0.0f));  // top at -1
    water = &sea.add<MeshRenderer>();
    water->size = Vec3(400.0f, 1.0f, 400.0f);
    water->sea = true;
    auto red = std::make_shared<Material>();
    red->colour = Vec4(0.9f, 0.1f, 0.1f, 1.0f);
    water->setMaterial(red);
    for (float top : {-1.2f, -0.7f}) {  // beneath the sea's top, and above it (though beneath the default's)
      GameObject& box = s.create("box");
      box.setPosition(Vec3(top < -1.0f ? -1.5f : 1.5f, top - 0.5f, 0.0f));
      box.add<MeshRenderer>().size = Vec3(1.0f, 1.0f, 1.0f);
    }
  });
  Pixels p = shoot("scene_sea");
  EXPECT_EQ(stats.instances, 1);  // the box above the sea; neither the sea's shape nor the sunken box
  EXPECT_GT(stats.seaTiles, 0);
  const uint8_t* corner = p.at(2, 2);
  EXPECT_GT(int(corner[0]), int(corner[2]) + 60) << "the sea takes its renderer's red";

  auto teal = std::make_shared<Material>();
  teal->colour = Vec4(0.1f, 0.7f, 0.7f, 1.0f);
  water->setMaterial(teal);
  p = shoot("scene_sea_renewed");
  corner = p.at(2, 2);
  EXPECT_GT(int(corner[2]), int(corner[0]) + 60) << "and its new colour once repainted";
  endScene();
}

// The shadow map is drawn again only when what it shows changes: a still picture keeps it, a moved caster
// redraws it, and the picture with a kept map is the one a fresh renderer draws.
TEST_F(Draw, TheShadowMapIsKeptWhileNothingCastingMoves) {
  GameObject* box = nullptr;
  seaAndSky(40.0f, 6.0f, [&](Scene& s) {
    box = &s.create("box");
    box->setPosition(Vec3(0.0f, 1.0f, 8.0f));
    box->add<MeshRenderer>().size = Vec3(1.0f, 2.0f, 1.0f);
    s.create("sun").add<Light>();
  });
  shoot("shadow_first");
  EXPECT_TRUE(stats.shadowDrawn);
  const Pixels kept = shoot("shadow_kept");
  EXPECT_FALSE(stats.shadowDrawn);
  box->setPosition(Vec3(0.5f, 1.0f, 8.0f));
  const Pixels moved = shoot("shadow_moved");
  EXPECT_TRUE(stats.shadowDrawn);
  shoot("shadow_moved_kept");
  EXPECT_FALSE(stats.shadowDrawn);
  WindowOptions o;
  o.offscreen = true;
  o.tools = false;
  Window fresh(o);
  fresh.drawFrame(*scenes.current(), services);
  const Pixels again = fresh.capture();
  ASSERT_EQ(again.rgba.size(), moved.rgba.size());
  EXPECT_TRUE(again.rgba == moved.rgba);
  EXPECT_FALSE(kept.rgba == moved.rgba) << "the box and its shadow moved";
}

// While one caster moves, the still ones' map is kept and the mover is drawn over a copy of it; the
// picture is the one a fresh renderer draws. A camera that moves a hair keeps both maps (the sun's box moves
// in steps), and a caster that has stood still a while joins the still ones' map again.
TEST_F(Draw, AMovingCasterIsDrawnOverTheStillOnesKeptMap) {
  GameObject *still = nullptr, *mover = nullptr, *cam = nullptr;
  seaAndSky(40.0f, 6.0f, [&](Scene& s) {
    still = &s.create("still");
    still->setPosition(Vec3(-1.5f, 1.0f, 8.0f));
    still->add<MeshRenderer>().size = Vec3(1.0f, 2.0f, 1.0f);
    mover = &s.create("mover");
    mover->setPosition(Vec3(1.5f, 1.0f, 8.0f));
    mover->add<MeshRenderer>().size = Vec3(1.0f, 2.0f, 1.0f);
    s.create("sun").add<Light>();
    cam = Camera::main(s) ? &Camera::main(s)->object() : nullptr;
  });
  ASSERT_NE(cam, nullptr);
  shoot("split_first");
  EXPECT_TRUE(stats.shadowStillDrawn);
  EXPECT_EQ(stats.shadowMovers, 0);
  mover->setPosition(Vec3(1.7f, 1.0f, 8.0f));
  shoot("split_starts");
  EXPECT_TRUE(stats.shadowStillDrawn) << "the mover leaves the still casters' map";
  EXPECT_EQ(stats.shadowMovers, 1);
  mover->setPosition(Vec3(1.9f, 1.0f, 8.0f));
  const Pixels moving = shoot("split_moving");
  EXPECT_TRUE(stats.shadowDrawn);
  EXPECT_FALSE(stats.shadowStillDrawn);
  EXPECT_EQ(stats.shadowCasters, 2);
  {
    WindowOptions o;
    o.offscreen = true;
    o.tools = false;
    Window fresh(o);
    fresh.drawFrame(*scenes.current(), services);
    const Pixels again = fresh.capture();
    ASSERT_EQ(again.rgba.size(), moving.rgba.size());
    EXPECT_TRUE(again.rgba == moving.rgba);
  }
  cam->setPosition(cam->position() + Vec3(1e-3f, 0.0f, 0.0f));
  shoot("split_camera_hair");
  EXPECT_FALSE(stats.shadowDrawn);
  for (int i = 0; i < 40; ++i) window->drawFrame(*scenes.current(), services);
  shoot("split_settled");
  EXPECT_EQ(stats.shadowMovers, 0);
  EXPECT_FALSE(stats.shadowDrawn) << "the settled caster joined the still map some frames ago";
}

}  // namespace
}  // namespace heist::test
