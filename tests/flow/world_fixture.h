// A small island built in code for the rounds' tests: a store in a fresh folder, a wall clock that stands
// still until moved, an advertising SDK that says what it was asked, and builders for Main, houses, the
// countdown panel, gates and the renewal. Each test owns its folder and its scene.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow/Main.h"
#include "flow/RENEWKOSTIL.h"
#include "flow/nextisland.h"
#include "flow/platform_parts.h"
#include "hands/HandController.h"
#include "houses/HousePrefab.h"
#include "platform/scene/load_context.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "platform/time/wall_clock.h"
#include "player/RagdollController.h"
#include "police/policeMenu.h"
#include "police/policemenForce.h"
#include "support/world_test.h"
#include "view/SmoothCamera.h"
#include "view/scaler.h"

namespace heist::test {

// Answers "is an interstitial ready" as told and counts the shows; everything else does nothing.
class FakeAds : public AdsSdk {
 public:
  bool ready = false;
  int shown = 0;
  bool isInterstitialReady(const std::string&) const override { return ready; }
  void showInterstitial(const std::string&) override { ++shown; }
  void setSdkKey(const SecretText&) override {}
  void initialise() override {}
  void setHasUserConsent(bool) override {}
  void loadInterstitial(const std::string&) override {}
  void createBanner(const std::string&, BannerPosition) override {}
  void setBannerExtraParameter(const std::string&, std::string_view, std::string_view) override {}
  void setBannerBackgroundColour(const std::string&, AdColour) override {}
  void showBanner(const std::string&) override { ++bannerShows; }
  void hideBanner(const std::string&) override {}
  void deliverEvents(double) override {}
  nlohmann::json describeState() const override { return {}; }
  int bannerShows = 0;
};

struct HouseSpec {
  int32_t id = 0;
  int32_t cost = 100;
  int32_t timer = 0;
  int loot = 1;
  Vec3 at{0.0f};
};

class World : public WorldTest {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "heist-flow-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    store = SaveStore::open(dir / "progress.db", report);
    services.store = store.get();
    services.wallClock = &clock;
    services.ads = &ads;
  }
  void TearDown() override {
    endScene();
    building_.reset();
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A new empty scene, loading: build it, then start() (the headless world takes it over and starts it).
  Scene& fresh(std::string name = "island") {
    endScene();
    building_ = std::make_unique<Scene>(services, name);
    building_->beginLoading();
    scene = building_.get();
    return *scene;
  }
  void start() { adopt(std::move(building_)); }

  // Frames of 1/60 s, as headless runs go: starts, frame hooks, routines and calls, removals.
  void advance(double seconds, bool realToo = true) {
    const double dt = 1.0 / 60.0;
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      time.time += dt;
      if (realToo) time.realTime += dt;
      ++time.frameCount;
      scene->runStarts();
      scene->runFrameHooks();
      scene->scheduler().runDue();
      scene->flushDestroyed();
    }
  }

  // An animation controller with the parameters as a scene file gives them: {"go": false} or {"go": "trigger"}.
  Animator& animator(GameObject& o, const char* params) {
    Animator& a = o.add<Animator>();
    LoadContext ctx("test");
    Animator::staticType().findField("parameters")->read(a, nlohmann::json::parse(params), ctx);
    return a;
  }
  // A clip player with the named clips; "loop:NAME" plays on its own from the start.
  ClipPlayer& clips(GameObject& o, std::vector<std::string> names) {
    ClipPlayer& c = o.add<ClipPlayer>();
    std::vector<AnimClip> list;
    for (std::string n : names) {
      AnimClip clip;
      if (n.rfind("loop:", 0) == 0) {
        n = n.substr(5);
        clip.loop = true;
        clip.autoPlay = true;
      }
      clip.name = n;
      list.push_back(clip);
    }
    c.setClips(list);
    if (!list.empty() && list[0].autoPlay) c.play(list[0].name);
    return c;
  }

  GameObject& child(GameObject& parent, const std::string& name, Vec3 at = Vec3(0.0f)) {
    GameObject& o = scene->create(name, &parent);
    o.setLocalPosition(at);
    return o;
  }

  // A house with its named children, three looks of two children each, fences and `loot` items near the
  // spawn point.
  GameObject& makeHouse(const HouseSpec& plan) {
    GameObject& h = scene->create("House" + std::to_string(plan.id));
    h.setPosition(plan.at);
    child(h, "PlayerSpawn", Vec3(0, 0, 2));
    child(h, "PLAYEREXIT", Vec3(0, 0, -6));
    GameObject& types = child(h, "types");
    for (int i = 0; i < plan.loot; ++i) {
      GameObject& item = child(types, "Loot" + std::to_string(i), Vec3(float(i), 0.5f, 5));
      item.setTag("Object1");
      item.add<RigidBody>();
      item.add<BoxCollider>();
    }
    auto look = [&](const char* name, bool shown) -> GameObject& {
      GameObject& l = child(h, name);
      child(l, "walls");
      child(l, "roof");
      l.setActive(shown);
      return l;
    };
    HousePrefab& p = h.add<HousePrefab>();
    p.houseid = plan.id;
    p.housecost = plan.cost;
    p.policeTimer = plan.timer;
    p.types = types;
    p.showcase = look("showcase", true);
    p.playable = look("playable", false);
    p.done = look("done", false);
    p.fences = child(h, "fences");
    return h;
  }

  // Main with its labels, panels, menu, robber, car and camera, and the police group template; the
  // countdown panel and the renewal controller beside it.
  Main& makeMain(const std::vector<HouseSpec>& specs) {
    GameObject& ui = scene->create("UI");
    auto label = [&](const char* name) -> UIText& { return child(ui, name).add<UIText>(); };
    GameObject& m = scene->create("Main");
    m.add<BoxCollider>().isTrigger = true;
    Main& main = m.add<Main>();
    main.moneytext = label("MoneyText");
    main.buyhousetext = label("BuyHouseText");
    main.leveltext = label("LevelText");
    main.numberlevel = label("NumberLevel");
    main.finishPanelAnim = clips(child(ui, "FinishPanel"), {"FinishOpen", "FinishClose"});
    main.losePanelAnim = clips(child(ui, "LosePanel"), {"FinishOpen"});
    main.housemenuscale = child(ui, "BuyMenu").add<scaler>();
    main.moneyincomeanim = animator(child(ui, "MoneyIncome"), R"({"go": "trigger"})");
    GameObject& rig = scene->create("Robber");
    main.playerrig = rig;
    main.playerscript = rig.add<RagdollController>();
    GameObject& hands = child(rig, "Hands");
    main.leftHandController = child(hands, "HandL").add<HandController>();
    main.rightHandController = child(hands, "HandR").add<HandController>();
    main.selfcar = scene->create("Car");
    main.camerasc = scene->create("Camera").add<SmoothCamera>();
    for (int i = 0; i < 3; ++i) main.randombrickmaterials.push_back(Material::make("Brick" + std::to_string(i)));

    GameObject& templates = scene->create("Templates");
    templateHolder = &templates;
    GameObject& police = child(templates, "PoliceGroup");
    GameObject& cop = child(police, "Cop", Vec3(1, 0, 0));
    cop.add<RigidBody>();
    cop.add<policemenForce>().player = rig;
    main.pilicemens = police;
    GameObject& particle = child(templates, "Sparkle");
    main.itemFindParticle = particle;
    scene->markTemplate(templates);

    GameObject& panel = scene->create("PolicePanel");
    GameObject& timerLabel = child(panel, "Timer");
    timerLabel.setActive(false);
    panel.add<policeMenu>().timertext = timerLabel.add<UIText>();

    scene->create("Renewal").add<RENEWKOSTIL>();
    for (const HouseSpec& s : specs) main.houses.emplace_back(makeHouse(s));
    return main;
  }

  // Houses 0..n-1 with rewards 100, 110, 120, ... and no countdown.
  static std::vector<HouseSpec> houses(int n, int timerFrom = 1000) {
    std::vector<HouseSpec> out;
    for (int i = 0; i < n; ++i) out.push_back({i, 100 + 10 * i, i >= timerFrom ? 20 + i : 0, 1, Vec3(40.0f * i, 0, 0)});
    return out;
  }

  HousePrefab& house(Main& m, int index) { return *m.houses[index]->get<HousePrefab>(); }
  Collider& colliderOf(GameObject& o) { return *o.get<Collider>(); }
  // Carries every listed loot item into the delivery zone.
  void deliverAll(Main& m) {
    std::vector<Ref<GameObject>> items = m.levelStealItems;
    for (auto& item : items)
      if (item) m.onZoneEntered(colliderOf(*item));
  }
  std::string text(const Ref<UIText>& t) { return t ? t->text() : "(none)"; }

  std::filesystem::path dir;
  std::ostringstream report;
  ManualWallClock clock{WallTime{} + std::chrono::hours(24 * 365 * 50)};
  FakeAds ads;
  std::unique_ptr<SaveStore> store;
  Scene* scene = nullptr;  // the scene being built, then the live one
  std::unique_ptr<Scene> building_;
  GameObject* templateHolder = nullptr;  // parent of the scene's templates (look-ups skip them)
};

}  // namespace heist::test
