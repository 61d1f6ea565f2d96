// Particles on screen: a fountain in front of the camera shows as round puffs of its colour, all in one
// draw, hidden behind a wall that stands in front of it. (The phone check of its program: gles_test.cpp.)
#include "offscreen_fixture.h"
#include "platform/render/gl/particle_drawer.h"

namespace heist::test {
namespace {

class ParticlePictures : public OffscreenFixture {
 protected:
  // A camera looking down +z at a magenta fountain 10 units ahead; a grey wall between them when asked.
  void build(bool wall) {
    nlohmann::json objects = nlohmann::json::array();
    objects.push_back({{"name", "Cam"},
                       {"position", {0, 0, -10}},
                       {"components", {{{"type", "Camera"}, {"fieldOfView", 50}, {"background", "#202020"}}}}});
    objects.push_back({{"name", "Fountain"},
                       {"components",
                        {{{"type", "ParticleEmitter"},
                          {"rate", 200},
                          {"lifetime", 1.0},
                          {"speed", 1.5},
                          {"size", 0.8},
                          {"endSize", 0.6},
                          {"colour", "#ff00ff"},
                          {"endColour", "#ff00ffcc"}}}}});
    if (wall)
      objects.push_back({{"name", "Wall"},
                         {"position", {0, 0, -5}},
                         {"components", {{{"type", "MeshRenderer"}, {"size", {8, 8, 0.2}}, {"materials", {"grey"}}}}}});
    nlohmann::json doc = {{"materials", {{"grey", "#808080"}}}, {"objects", objects}};
    scenes.adopt(loadScene(doc, "particles.json", services));
    frames(60);
  }
  static int magenta(const Pixels& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (colourDistance(p.at(x, y), 255, 0, 255) < 90) ++n;
    return n;
  }
};

TEST_F(ParticlePictures, AFountainShowsInItsColourInOneDrawAndAWallHidesIt) {
  build(false);
  Pixels open = shoot("particles_open");
  const gl::ParticleDrawer& drawer = window->renderer().particles();
  EXPECT_GT(drawer.lastCount(), 150);
  EXPECT_LT(drawer.lastCount(), 250);
  // Puffs of 0.6 to 0.8 units at 10 units: a patch around the middle of the picture.
  EXPECT_GT(magenta(open), open.width * open.height / 200);
  EXPECT_LT(colourDistance(open.at(open.width / 2, open.height / 2), 255, 0, 255), 120);
  EXPECT_LT(colourDistance(open.at(5, 5), 255, 0, 255), 600) << "sanity";
  EXPECT_GT(colourDistance(open.at(5, 5), 255, 0, 255), 200) << "nothing drawn in the corner";

  build(true);
  Pixels hidden = shoot("particles_behind_wall");
  EXPECT_LT(magenta(hidden), magenta(open) / 50) << "depth tested against the wall";
}

}  // namespace
}  // namespace heist::test
