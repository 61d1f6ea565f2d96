// Pictures of small scenes of the game drawn offscreen: written as artefacts, checked not to be blank and
// to show the interface where it is laid out.
#include <algorithm>

#include "offscreen_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/gl/view_math.h"
#include "platform/render/material.h"
#include "platform/ui/animator.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"

namespace heist::test {
namespace {

class Screenshots : public OffscreenFixture {
 protected:
  ScreenRect rectOf(const std::string& path) {
    UISystem* ui = UISystem::of(*scenes.current());
    return ui->rectOf(*object(path).get<UIRect>());
  }
  // Share of pixels in a rectangle close to a colour.
  static float share(const Pixels& p, const ScreenRect& r, int red, int green, int blue, int tolerance = 60) {
    int hit = 0, all = 0;
    for (int y = std::max(0, int(r.min.y)); y < std::min(p.height, int(r.max.y)); ++y)
      for (int x = std::max(0, int(r.min.x)); x < std::min(p.width, int(r.max.x)); ++x) {
        ++all;
        if (colourDistance(p.at(x, y), red, green, blue) < tolerance) ++hit;
      }
    return all ? float(hit) / all : 0.0f;
  }
};

TEST_F(Screenshots, GameStartShowsIslandRobberAndMoney) {
  load("town.json");
  frames(30);
  Pixels p = shoot("start");
  EXPECT_TRUE(looksDrawn(p));
  EXPECT_GT(stats.instances, 20);
  // The money counter: white glyphs with a dark outline inside its box, at the top right.
  ScreenRect money = rectOf("canvas/moneyBox/money");
  EXPECT_GT(money.min.x, p.width * 0.5f);
  EXPECT_LT(money.max.y, p.height * 0.15f);
  EXPECT_GT(share(p, money, 255, 255, 255, 40), 0.05f);
  EXPECT_GT(share(p, money, 25, 18, 15, 60), 0.02f);
  // The coin icon is gold.
  EXPECT_GT(share(p, rectOf("canvas/moneyBox/coin"), 255, 201, 40, 90), 0.3f);
}

}  // namespace
}  // namespace heist::test

namespace heist::test {
namespace {

// Each picture of the game's moments: what to set up, then which element must show and in what colour.
struct Moment {
  const char* name;
  void (*setUp)(Scene& scene);
  const char* element;  // a UI element whose box must show `colour` over `minShare` of it ("" for none)
  int r, g, b;
  float minShare;
};

GameObject& at(Scene& s, const char* path) {
  GameObject* o = s.findPath(path);
  if (!o) throw std::runtime_error(std::string("test scene has no ") + path);
  return *o;
}
void setText(Scene& s, const char* path, const char* text) { at(s, path).get<UIText>()->setText(text); }

const Moment kMoments[] = {
    {"robbing_countdown",
     [](Scene& s) {
       setText(s, "canvas/timer", "27");
       at(s, "robber").setPosition(Vec3(-8, 0, 3));
     },
     "canvas/timer", 255, 80, 80, 0.04f},
    {"purchase_prompt", [](Scene& s) { at(s, "canvas/purchasePrompt").get<Animator>()->setBool("go", true); },
     "canvas/purchasePrompt", 255, 224, 102, 0.1f},
    {"purchase_menu", [](Scene& s) { at(s, "canvas/purchase").setActive(true); }, "canvas/purchase/confirm", 60, 194,
     90, 0.3f},
    {"finish_panel",
     [](Scene& s) {
       at(s, "canvas/finish").setActive(true);
       setText(s, "canvas/moneyBox/money", "370$");
     },
     "canvas/finish/continue", 60, 194, 90, 0.3f},
    {"lose_panel",
     [](Scene& s) {
       at(s, "police").setActive(true);
       at(s, "canvas/lose").setActive(true);
     },
     "canvas/lose/restart", 232, 73, 63, 0.3f},
    {"consent_window", [](Scene& s) { at(s, "canvas/consent").setActive(true); }, "canvas/consent/consentBox", 255, 255,
     255, 0.5f},
    {"gate_price", [](Scene& s) { at(s, "robber").setPosition(Vec3(0, 0, 22)); }, "", 0, 0, 0, 0},
    {"renewed_world",
     [](Scene& s) {
       // The renewal repaints the shared wall and roof materials: every house changes with them.
       Materials* m = Materials::of(s);
       m->find("wall")->colour = Vec4(0.55f, 0.85f, 0.6f, 1);
       m->find("wallBlue")->colour = Vec4(0.98f, 0.85f, 0.45f, 1);
       m->find("roofRed")->colour = Vec4(0.45f, 0.3f, 0.75f, 1);
       m->find("grass")->colour = Vec4(0.85f, 0.75f, 0.45f, 1);
     },
     "", 0, 0, 0, 0},
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

class Moments : public Screenshots, public ::testing::WithParamInterface<Moment> {};

TEST_P(Moments, AreDrawnWithTheirInterface) {
  const Moment& m = GetParam();
  Scene& s = load("town.json");
  frames(2);
  m.setUp(s);
  frames(40);
  Pixels p = shoot(m.name);
  EXPECT_TRUE(looksDrawn(p));
  if (*m.element) {
    EXPECT_GT(share(p, rectOf(m.element), m.r, m.g, m.b), m.minShare) << m.element;
  }
}

INSTANTIATE_TEST_SUITE_P(Game, Moments, ::testing::ValuesIn(kMoments),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace heist::test

#include "platform/ads/simulated_ads_sdk.h"
#include "platform/render/gl/ui_painter.h"
#include "view/SmoothCamera.h"

namespace heist::test {
namespace {

TEST_F(Screenshots, BannerAtTheBottomAndInterstitialOverEverything) {
  SimulatedAdsSdk ads;
  services.ads = &ads;
  load("town.json");
  ads.createBanner("banner0", BannerPosition::BottomCenter);
  ads.showBanner("banner0");
  frames(10);
  Pixels banner = shoot("banner");
  const auto b = ui::Painter::bannerBox(banner.width, banner.height);
  EXPECT_GT(share(banner, {b.min, b.max}, 247, 247, 250, 20), 0.5f) << "the banner's white strip";
  EXPECT_LT(share(banner, {Vec2(0, b.min.y - 60), Vec2(banner.width, b.min.y - 10)}, 247, 247, 250, 20), 0.2f);

  ads.loadInterstitial("inter0");
  ads.deliverEvents(5.0);
  ASSERT_TRUE(ads.isInterstitialReady("inter0"));
  ads.showInterstitial("inter0");
  ASSERT_EQ(ads.interstitialOnScreen(), "inter0");
  frames(1);
  Pixels inter = shoot("interstitial");
  EXPECT_TRUE(looksDrawn(inter));
  // Dark all round the card, the close control's white cross at the top right.
  EXPECT_GT(share(inter, {Vec2(0, 0), Vec2(40, inter.height)}, 13, 15, 25, 40), 0.9f);
  const auto x = ui::Painter::interstitialCloseBox(inter.width, inter.height);
  EXPECT_GT(share(inter, {x.min, x.max}, 255, 255, 255, 30), 0.04f);
  // Nothing under the ad takes a tap.
  window->pollEvents(scenes.current(), services);
  EXPECT_TRUE(window->pointer().pick(Vec2(inter.width / 2, inter.height / 2)).onButton);
}

TEST_F(Screenshots, CarModeCameraRisesAndLooksDown) {
  Scene& s = load("town.json");
  frames(5);
  Pixels walk = shoot("walk_camera");
  auto* cam = s.findPath("camera")->get<SmoothCamera>();
  const float walkHeight = cam->object().position().y;
  cam->incar = true;
  s.findPath("robber")->setPosition(Vec3(5, 0, -2));  // in the car
  frames(240);
  Pixels car = shoot("car_camera");
  EXPECT_TRUE(looksDrawn(car));
  EXPECT_GT(cam->object().position().y, walkHeight + 20.0f);
  EXPECT_FLOAT_EQ(s.findPath("camera")->get<Camera>()->nearClip, 100.0f);
  // From higher up the picture shows more of the island and the sea: it differs from the walk view.
  int differ = 0;
  for (int y = 0; y < car.height; y += 8)
    for (int x2 = 0; x2 < car.width; x2 += 8)
      differ += colourDistance(car.at(x2, y), walk.at(x2, y)[0], walk.at(x2, y)[1], walk.at(x2, y)[2]) > 60;
  EXPECT_GT(differ, (car.width / 8) * (car.height / 8) / 4);
  // Past the 100-unit near plane the island is still in view: grass among the sea.
  int grass = 0, samples = 0;
  for (int y = 0; y < car.height; y += 4)
    for (int x2 = 0; x2 < car.width; x2 += 4, ++samples) {
      const uint8_t* c = car.at(x2, y);
      grass += c[1] > c[0] + 20 && c[1] > c[2] + 20;
    }
  EXPECT_GT(grass, samples / 50);
}

}  // namespace
}  // namespace heist::test

#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "view/SphereMask.h"

namespace heist::test {
namespace {

// A wall between the camera and the robber: with the mask sphere grown, the robber shows through it.
class SeeThrough : public Screenshots {
 protected:
  void build(bool masked) {
    Scene& s = load("town.json");
    GameObject& wall = s.create("wall");
    wall.setLayer(9);
    wall.setPosition(Vec3(0, 6, -10));
    auto& r = wall.add<MeshRenderer>();
    r.size = Vec3(10, 12, 0.6f);
    r.setMaterial(Materials::of(s)->find("wallPink"));
    wall.add<BoxCollider>().size = Vec3(10, 12, 0.6f);
    GameObject& clearing = *s.findPath("clearing");
    clearing.setPosition(Vec3(0, 3, -6));
    auto& mask = clearing.add<SphereMask>();
    mask.mainCamera = s.findPath("camera");
    mask.layer.bits = masked ? 1u << 9 : 1u << 4;
    frames(90);
  }
  Vec2 robberOnScreen() {
    Vec2 out;
    EXPECT_TRUE(gl::worldToScreen(*Camera::main(*scenes.current()), object("robber/hips").position(),
                                  Vec2(window->pixelWidth(), window->pixelHeight()), &out));
    return out;
  }
  float robberShare(const Pixels& p) {
    const Vec2 at = robberOnScreen();
    return share(p, {at - Vec2(6), at + Vec2(6)}, 0x2c, 0x2c, 0x34, 50);
  }
};

TEST_F(SeeThrough, WallHidesTheRobberWithoutTheMask) {
  build(false);
  Pixels p = shoot("mask_off");
  EXPECT_LT(object("clearing").localScale().x, 0.01f);
  EXPECT_LT(robberShare(p), 0.1f);
}

TEST_F(SeeThrough, GrownMaskCutsTheWallAway) {
  build(true);
  Pixels p = shoot("mask_on");
  EXPECT_GT(object("clearing").localScale().x, 28.0f);
  EXPECT_GT(robberShare(p), 0.5f);
}

}  // namespace
}  // namespace heist::test

namespace heist::test {
namespace {

TEST_F(Screenshots, JoystickShowsWhereTheFingerWentDownWithTheKnobOnTheDrag) {
  load("town.json");
  frames(5);
  const Vec2 down(270, 700), drag(270 + 200, 700);  // far past the travel: the knob stops at its edge
  window->pointer().press(down, PointerDevice::Source::Touch);
  frames(1);
  window->pointer().move(drag, PointerDevice::Source::Touch);
  frames(20);
  EXPECT_NEAR(input.knob().x, Input::kKnobTravel, 1e-3f);
  EXPECT_NEAR(input.knob().y, 0.0f, 1e-3f);
  Pixels p = shoot("joystick");
  const float px = window->pointer().pixelsPerUnit;
  const Vec2 knob = down + Vec2(Input::kKnobTravel * px, 0);
  // The knob's light face at its centre; the ring's white edge left of the press point.
  EXPECT_GT(share(p, {knob - Vec2(4), knob + Vec2(4)}, 217, 224, 242, 30), 0.8f);
  const Vec2 ringEdge = down - Vec2(Input::kKnobTravel * px * 1.2f, 0);
  EXPECT_GT(share(p, {ringEdge - Vec2(3), ringEdge + Vec2(3)}, 255, 255, 255, 90), 0.2f);
  window->pointer().release(drag, PointerDevice::Source::Touch);
  frames(1);
  EXPECT_EQ(input.knob(), Vec2(0));
}

}  // namespace
}  // namespace heist::test

#include "platform/tools/tools_panel.h"

namespace heist::test {
namespace {

TEST_F(Screenshots, ToolsPanelOpensOverTheGame) {
  load("town.json");
  frames(5);
  ASSERT_NE(window->tools(), nullptr);
  Pixels before = shoot("tools_closed");
  window->tools()->toggle();
  shoot("tools_open");  // the first frame lays the panel out
  Pixels after = shoot("tools_open");
  window->tools()->toggle();
  // The panel's dark body covers the top left of the picture.
  int darker = 0, all = 0;
  for (int y = 40; y < 200; y += 4)
    for (int x = 20; x < 300; x += 4, ++all) {
      const uint8_t *a = after.at(x, y), *b = before.at(x, y);
      darker += a[0] + a[1] + a[2] + 60 < b[0] + b[1] + b[2];
    }
  EXPECT_GT(darker, all / 2);
}

}  // namespace
}  // namespace heist::test
