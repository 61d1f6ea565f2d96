// Pictures of the game's own island, drawn offscreen: the start of the game with its money counter, the
// robbery's countdown, the purchase menu, the finish, lose and consent windows and the car-mode camera.
// Each picture is written under the build folder's artefacts and checked for what a player must see there.
#include <sstream>

#include "flow/Main.h"
#include "offscreen_fixture.h"
#include "platform/ads/simulated_ads_sdk.h"
#include "platform/render/camera.h"
#include "platform/render/gl/ui_painter.h"
#include "platform/render/gl/view_math.h"
#include "platform/store/save_store.h"
#include "platform/ui/clip_player.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "view/SmoothCamera.h"
#include "view/scaler.h"

namespace heist::test {
namespace {

class Island : public OffscreenFixture {
 protected:
  void SetUp() override {
    OffscreenFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir = std::filesystem::temp_directory_path() / ("heist_island_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    store = SaveStore::open(dir / "progress.db", log);
    services.store = store.get();
  }
  void TearDown() override {
    // The island ends while the saved progress it reaches is still open.
    scenes.adopt(std::make_unique<Scene>(services, "empty"));
    services.store = nullptr;
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Scene& start() {
    const auto file = std::filesystem::path(HEIST_SOURCE_DIR) / "content/scenes/island.json";
    scenes.adopt(loadSceneFile(file, services));
    frames(30);
    return *scenes.current();
  }
  ScreenRect rectOf(const std::string& path) {
    const auto* r = object(path).get<UIRect>();
    EXPECT_NE(r, nullptr) << path;
    return UISystem::of(*scenes.current())->rectOf(*r);
  }
  // The share of a rectangle's pixels close to a colour.
  static float share(const Pixels& p, const ScreenRect& r, int red, int green, int blue) {
    int near = 0, all = 0;
    for (int y = std::max(0, int(r.min.y)); y < std::min(p.height, int(r.max.y)); ++y)
      for (int x = std::max(0, int(r.min.x)); x < std::min(p.width, int(r.max.x)); ++x, ++all)
        near += colourDistance(p.at(x, y), red, green, blue) < 60;
    return all ? float(near) / float(all) : 0.0f;
  }
  // On the screen, clear of its edges by a safe margin (pixels of the 540x960 picture).
  static ::testing::AssertionResult onScreen(const ScreenRect& r, float margin = 8.0f) {
    if (r.min.x >= margin && r.min.y >= margin && r.max.x <= 540.0f - margin && r.max.y <= 960.0f - margin)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rectangle " << r.min.x << "," << r.min.y << " .. " << r.max.x << ","
                                         << r.max.y << " is off the screen or on its edge";
  }
  static bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
  }
  std::filesystem::path dir;
  std::ostringstream log;
  std::unique_ptr<SaveStore> store;
};

TEST_F(Island, StartShowsTheIslandTheRobberAndTheMoneyCounter) {
  Scene& s = start();
  ASSERT_NE(Camera::main(s), nullptr);
  Pixels p = shoot("island_start");
  EXPECT_TRUE(looksDrawn(p));
  UIText* money = nullptr;
  for (UIText* t : s.findAll<UIText>())
    if (!t->text().empty() && t->text().back() == '$' && t->shown()) money = t;
  ASSERT_NE(money, nullptr) << "no shown label ending in \"$\"";
  const ScreenRect r = UISystem::of(s)->rectOf(*money);
  EXPECT_GT(share(p, r, 255, 255, 255), 0.02f) << "the money counter's glyphs";
  // The counters sit at the top, the money at the right, the level in the centre, apart.
  const ScreenRect box = rectOf("UI/MoneyBox"), lvl = rectOf("UI/LevelNumber");
  EXPECT_TRUE(onScreen(box));
  EXPECT_TRUE(onScreen(lvl));
  EXPECT_LT(box.max.y, 960.0f * 0.15f);
  EXPECT_LT(lvl.max.y, 960.0f * 0.15f);
  EXPECT_GT(box.min.x, 270.0f);
  EXPECT_NEAR((lvl.min.x + lvl.max.x) / 2.0f, 270.0f, 2.0f);
  EXPECT_FALSE(overlap(box, lvl));
  EXPECT_EQ(object("UI/LevelNumber").get<UIText>()->text().rfind("LVL ", 0), 0u);
  // The robber is in the picture, below the counters.
  Vec2 at;
  ASSERT_TRUE(gl::worldToScreen(*Camera::main(s), object("Robber/Root").position(), Vec2(540, 960), &at));
  EXPECT_GT(at.x, 60.0f);
  EXPECT_LT(at.x, 480.0f);
  EXPECT_GT(at.y, 960.0f * 0.2f);
  EXPECT_LT(at.y, 960.0f * 0.9f);
}

// A window of the game, opened as the game opens it, and the controls it must show in their colours.
struct OpenWindow {
  const char* name;
  void (*open)(Scene&, Main&);
  std::vector<std::pair<const char*, Vec3>> controls;  // path and colour (0..255)
};

TEST_F(Island, WindowsShowTheirControls) {
  const OpenWindow cases[] = {
      {"island_finish",
       [](Scene&, Main& m) { m.finishPanelAnim->play("FinishOpen"); },
       {{"UI/FinishPanel/Continue", {60, 194, 90}}}},
      {"island_lose",
       [](Scene&, Main& m) { m.losePanelAnim->play("FinishOpen"); },
       {{"UI/LosePanel/Restart", {232, 73, 63}}}},
      {"island_purchase_menu",
       [](Scene&, Main& m) { m.housemenuscale->On(); },
       {{"UI/BuyMenu/Yes", {60, 194, 90}}, {"UI/BuyMenu/No", {138, 143, 163}}}},
      {"island_consent",
       [](Scene& s, Main&) { s.findPath("UI/Consent")->setActive(true); },
       {{"UI/Consent/Box/Privacy", {108, 139, 216}}, {"UI/Consent/Box/Accept", {60, 194, 90}}}},
  };
  for (const OpenWindow& c : cases) {
    SCOPED_TRACE(c.name);
    Scene& s = start();
    Main* m = Main::main.get();
    ASSERT_NE(m, nullptr);
    c.open(s, *m);
    frames(60);
    Pixels p = shoot(c.name);
    EXPECT_TRUE(looksDrawn(p));
    for (const auto& [path, colour] : c.controls) {
      SCOPED_TRACE(path);
      auto* button = object(path).get<UIButton>();
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->shown());
      EXPECT_FALSE(button->onClick.empty());
      const ScreenRect r = rectOf(path);
      EXPECT_TRUE(onScreen(r));
      EXPECT_GT(share(p, r, int(colour.x), int(colour.y), int(colour.z)), 0.3f);
    }
  }
}

// Every label of every window, and the counters over the island, keeps inside the safe area with a margin
// on a 9:16 phone and on a 9:19.5 one (a notch at the top, a home bar at the bottom).
TEST_F(Island, LabelsKeepInsideTheSafeMargins) {
  const std::pair<const char*, void (*)(Scene&, Main&)> windows[] = {
      {"island", [](Scene&, Main&) {}},
      {"countdown",
       [](Scene& s, Main&) {
         s.findPath("UI/PolicePanel/Timer")->setActive(true);
         s.findPath("UI/PolicePanel/Timer")->get<UIText>()->setText("150");
       }},
      {"finish", [](Scene&, Main& m) { m.finishPanelAnim->play("FinishOpen"); }},
      {"lose", [](Scene&, Main& m) { m.losePanelAnim->play("FinishOpen"); }},
      {"purchase menu", [](Scene&, Main& m) { m.housemenuscale->On(); }},
      {"consent", [](Scene& s, Main&) { s.findPath("UI/Consent")->setActive(true); }},
  };
  for (const auto& [name, open] : windows) {
    Scene& s = start();
    open(s, *Main::main.get());
    frames(60);
    UISystem* ui = UISystem::of(s);
    int labels = 0;
    for (Vec2 screen : {Vec2(1080, 1920), Vec2(1080, 2340)}) {
      SCOPED_TRACE(::testing::Message() << name << " on " << screen.x << "x" << screen.y);
      ui->setScreen(screen);
      const ScreenRect safe = ui->safeArea();
      const float margin = screen.x * 0.025f;
      if (screen.y > 2000.0f) {
        EXPECT_GT(safe.min.y, screen.y * 0.05f) << "the notch";
        EXPECT_LT(safe.max.y, screen.y * 0.97f) << "the home bar";
      }
      for (UIText* t : s.findAll<UIText>()) {
        if (!t->shown() || t->text().empty()) continue;
        ++labels;
        const ScreenRect r = ui->rectOf(*t);
        EXPECT_GE(r.min.x, safe.min.x + margin) << t->object().path();
        EXPECT_LE(r.max.x, safe.max.x - margin) << t->object().path();
        EXPECT_GE(r.min.y, safe.min.y + margin) << t->object().path();
        EXPECT_LE(r.max.y, safe.max.y - margin) << t->object().path();
      }
    }
    EXPECT_GE(labels, 4) << name;
  }
}

TEST_F(Island, CountdownShowsAtTheTopWhileAHouseIsRobbed) {
  Scene& s = start();
  auto* timer = object("UI/PolicePanel/Timer").get<UIText>();
  ASSERT_NE(timer, nullptr);
  object("UI/PolicePanel/Timer").setActive(true);
  timer->setText("15");
  frames(5);
  Pixels p = shoot("island_countdown");
  EXPECT_TRUE(looksDrawn(p));
  const ScreenRect r = UISystem::of(s)->rectOf(*timer), lvl = rectOf("UI/LevelNumber");
  EXPECT_TRUE(onScreen(r));
  EXPECT_FALSE(overlap(r, lvl));
  EXPECT_FALSE(overlap(r, rectOf("UI/MoneyBox")));
  EXPECT_GT(share(p, r, 255, 70, 70), 0.03f) << "the countdown's red glyphs";
}

TEST_F(Island, CarModeCameraRisesAndStillDraws) {
  Scene& s = start();
  auto* follow = object("Camera").get<SmoothCamera>();
  ASSERT_NE(follow, nullptr);
  const float walkHeight = object("Camera").position().y;
  follow->incar = true;
  frames(240);
  EXPECT_GT(object("Camera").position().y, walkHeight + 50.0f);
  Pixels p = shoot("island_car_mode");
  EXPECT_TRUE(looksDrawn(p));
  (void)s;
}

// The renewed world paints the island anew: the sand turns to grass, the houses change colour.
TEST_F(Island, RenewedWorldShowsItsOwnColours) {
  start();
  Pixels before = shoot("island_start_colours");
  store->setInt("renew", 1);
  start();
  Pixels after = shoot("island_renewed");
  EXPECT_TRUE(looksDrawn(after));
  // The bottom of the picture is open ground in both: sand first, then the renewed ground's green.
  const ScreenRect ground{Vec2(40, 880), Vec2(500, 950)};
  int greener = 0, all = 0;
  for (int y = int(ground.min.y); y < int(ground.max.y); ++y)
    for (int x = int(ground.min.x); x < int(ground.max.x); ++x, ++all) {
      const uint8_t *a = before.at(x, y), *b = after.at(x, y);
      greener += (b[1] - b[0]) > (a[1] - a[0]) + 20;
    }
  EXPECT_GT(greener, all / 2);
}

// The interstitial covers the island with its close control at the top right; closing it gives the island
// back.
TEST_F(Island, InterstitialCoversTheGameUntilClosed) {
  start();
  SimulatedAdNetworkConfig config;
  config.loadLatency = 0.0;
  config.adDuration = 30.0;
  SimulatedAdsSdk ads(config);
  services.ads = &ads;  // after the start, so the game's own ad service stays out of this picture
  ads.loadInterstitial("unit");
  ads.deliverEvents(1.0);
  ads.showInterstitial("unit");
  ASSERT_EQ(ads.interstitialOnScreen(), "unit");
  Pixels covered = shoot("island_interstitial");
  EXPECT_TRUE(looksDrawn(covered));
  const ui::ScreenBox x = ui::Painter::interstitialCloseBox(covered.width, covered.height);
  EXPECT_GT(x.min.x, covered.width / 2.0f);
  EXPECT_LT(x.max.y, covered.height * 0.2f);
  // The close control stands out from the darkened picture around it.
  int bright = 0;
  for (int py = int(x.min.y); py < int(x.max.y); ++py)
    for (int px = int(x.min.x); px < int(x.max.x); ++px) bright += colourDistance(covered.at(px, py), 0, 0, 0) > 300;
  EXPECT_GT(bright, 20);
  ads.closeInterstitial();
  ads.deliverEvents(2.0);
  EXPECT_EQ(ads.interstitialOnScreen(), "");
  Pixels after = shoot("island_interstitial_closed");
  int changed = 0;
  for (int py = int(x.min.y); py < int(x.max.y); ++py)
    for (int px = int(x.min.x); px < int(x.max.x); ++px)
      changed +=
          colourDistance(after.at(px, py), covered.at(px, py)[0], covered.at(px, py)[1], covered.at(px, py)[2]) > 60;
  EXPECT_GT(changed, 20) << "the close control is gone with the ad";
  services.ads = nullptr;
}

}  // namespace
}  // namespace heist::test
