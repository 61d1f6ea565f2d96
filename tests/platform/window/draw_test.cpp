// How the renderer draws a frame, seen in the picture: the sky only where it can show, with nothing left
// undrawn around it.
#include "offscreen_fixture.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"

namespace heist::test {
namespace {

class Draw : public OffscreenFixture {
 protected:
  // An empty island: the renderer's own sea under a camera 6 units up, tilted down by `tilt` degrees, with
  // an orange sky no part of the sea comes near.
  Scene& seaAndSky(float tilt) {
    Scene& s = empty();
    GameObject& cam = s.create("camera");
    Camera& c = cam.add<Camera>();
    c.background = Vec4(1.0f, 0.45f, 0.1f, 1.0f);
    c.farClip = 150.0f;
    c.nearClip = 0.1f;
    cam.setPosition(Vec3(0.0f, 6.0f, 0.0f));
    cam.setRotation(eulerDegrees(Vec3(tilt, 0.0f, 0.0f)));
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
  } cases[] = {{-30.0f, true, false}, {0.0f, true, true}, {4.0f, true, true},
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

}  // namespace
}  // namespace heist::test
