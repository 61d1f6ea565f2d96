// The shipped island played as a player plays it: a finger on the joystick and taps on what is shown,
// through the game's input path, real headless physics and the real robber. No behaviour's hook is called
// here: each case walks the robber to a place and looks at what the game did about it.
#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "app/frame_source.h"
#include "app/runner.h"
#include "flow/Main.h"
#include "flow/nextisland.h"
#include "houses/HousePrefab.h"
#include "houses/tradehouse.h"
#include "platform/input/input.h"
#include "platform/render/gl/view_math.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "platform/ui/animator.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "player/RagdollController.h"
#include "police/policeMenu.h"
#include "police/policemenForce.h"
#include "view/SmoothCamera.h"
#include "view/animlook.h"
#include "view/effectlifetime.h"
#include "view/moneygoing.h"
#include "view/scaler.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

// A finger: each frame it drags the knob toward the next point of its walk, or runs the case's own step.
class Finger final : public Autoplay {
 public:
  std::deque<Vec3> walk;                                      // points to walk through, in world x and z
  std::function<void(Scene&, Input&, const GameTime&)> step;  // when the walk is done

  void beforeFrame(Scene& scene, Input& input, const GameTime& time) override {
    Main* m = Main::main.get();
    GameObject* hips = m && m->playerscript ? m->playerscript->Root.get() : nullptr;
    if (hips == nullptr) return;
    Vec3 at = hips->position();
    while (!walk.empty() && std::hypot(walk.front().x - at.x, walk.front().z - at.z) < (walk.size() > 1 ? 2.0f : 1.2f))
      walk.pop_front();
    if (!walk.empty()) {
      Vec2 d(walk.front().x - at.x, walk.front().z - at.z);
      float len = glm::length(d);
      input.setPointer(true, Vec2(540.0f, 1500.0f));
      input.setKnob(d / len * (Input::kKnobTravel * (len > 3.0f ? 1.0f : 0.5f)));
      return;
    }
    input.setPointer(false);
    if (step) step(scene, input, time);
  }
};

// The built-in player until the case takes the finger over.
class Handover final : public Autoplay {
 public:
  std::unique_ptr<Autoplay> inner;
  bool taken = false;
  std::function<void(Scene&, Input&, const GameTime&)> step;
  void beforeFrame(Scene& scene, Input& input, const GameTime& time) override {
    if (!taken)
      inner->beforeFrame(scene, input, time);
    else if (step)
      step(scene, input, time);
  }
  void afterFrame(Scene& scene, const GameTime& time) override { inner->afterFrame(scene, time); }
};

std::string text(const Ref<UIText>& t) { return t ? t->text() : std::string(); }

class Playthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("heist-play-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    runner.reset();
    fs::remove_all(dir);
  }
  // Saved progress as a player would have it when the game starts.
  void saved(const std::map<std::string, int32_t>& keys) {
    std::ostringstream report;
    auto store = SaveStore::open(dir / "progress.db", report);
    for (auto& [k, v] : keys) store->setInt(k, v);
  }
  // Starts the game on the shipped island with the finger (or the built-in player) on the screen.
  void start(bool builtIn = false) {
    RunOptions options;
    options.save = dir / "progress.db";
    options.headless = true;
    options.autoplay = true;
    options.seed = 7;
    runner = std::make_unique<Runner>(options, out, err);
    if (builtIn) {
      auto h = std::make_unique<Handover>();
      h->inner = makeAutoplay(runner->services(), out);
      handover = h.get();
      runner->setAutoplay(std::move(h));
    } else {
      auto f = std::make_unique<Finger>();
      finger = f.get();
      runner->setAutoplay(std::move(f));
    }
    runner->prepare(frames);
  }
  // Plays on for `seconds` of game time, or until `until` holds.
  bool play(double seconds, std::function<bool()> until = nullptr) {
    const double end = runner->time().time + seconds;
    while (runner->time().time < end) {
      runner->loop().frame(HeadlessFrames::kFrameSeconds);
      // As the runner's own loop does: the player looks at what the frame did.
      Autoplay* player = handover ? static_cast<Autoplay*>(handover) : finger;
      if (player) player->afterFrame(scene(), runner->time());
      if (until && until()) return true;
    }
    return until == nullptr;
  }
  Scene& scene() { return *runner->scenes().current(); }
  Main& main() { return *Main::main; }
  Vec3 hips() { return main().playerscript->Root->position(); }
  SaveStore& store() { return *runner->services().store; }
  GameObject& at(const char* path) {
    GameObject* o = scene().findPath(path);
    if (o == nullptr) throw std::runtime_error(std::string("no object ") + path + " on the island");
    return *o;
  }
  void walkTo(std::initializer_list<Vec3> points) { finger->walk.assign(points.begin(), points.end()); }

  fs::path dir;
  std::ostringstream out, err;
  HeadlessFrames frames;
  std::unique_ptr<Runner> runner;
  Finger* finger = nullptr;
  Handover* handover = nullptr;
};

// The prompt of a house the robber walks up to is drawn with its price, and a tap on it starts that house;
// the house in play, left by its own approach, shows none.
TEST_F(Playthrough, ThePromptOfTheNextHouseIsShownOnTheApproachAndATapBuysIt) {
  saved({{"lvl", 0}});
  start();
  GameObject& buy = at("House1/showcase/Board/Buy");
  play(1.0);
  EXPECT_LT(buy.get<animlook>()->amount(), 0.01f) << "hidden until the robber comes";
  walkTo({{0, 0, 12}, {0, 0, 8}, {30, 0, 8}, {30, 0, 11}});
  ASSERT_TRUE(play(15.0, [&] { return buy.get<Animator>()->getBool("go"); })) << "the approach shows the prompt";
  EXPECT_TRUE(play(1.0, [&] { return buy.get<animlook>()->amount() > 0.9f; })) << "drawn at full size";
  EXPECT_FALSE(at("House0/showcase/Board/Buy").activeInHierarchy())
      << "the house in play offers itself no more, though the robber walked out by its approach";
  play(1.5);
  EXPECT_TRUE(buy.get<Animator>()->getBool("go")) << "still shown while the robber stands at the house";
  EXPECT_EQ(at("House1/showcase/Board/Buy/Price").get<TextMesh>()->text(), "150$");
  runner->input().tap(buy.path());
  play(0.5);
  EXPECT_EQ(main().reservedHouse(), &at("House1"));
  Vec3 spawn = at("House1/PlayerSpawn").position();
  EXPECT_LT(std::hypot(hips().x - spawn.x, hips().z - spawn.z), 3.5f) << "the robber is in the new house, by its spawn";
  EXPECT_FALSE(buy.get<Animator>()->getBool("go"));
}

// Where the robber stands to tap a prompt, the prompt shows clear of every control on the screen (the
// LEVELS button, the level and the balance at the top, JUMP, the purchase menu while it is open), on a 9:16
// phone and on a 9:19.5 one: across the house's approach from one side to the other, on the trade house's
// doorstep with its icon shown, and at a gate as its menu opens, with the gate's price.
TEST_F(Playthrough, WorldPromptsNeverShowUnderAScreenControl) {
  saved({{"lvl", 0}, {"RESmoney", 300}});
  start();
  // A box of the world (half its size each way about the centre of `world`) against the shown controls.
  auto clearOfControls = [&](const Mat4& world, Vec3 half, const std::string& what) {
    SCOPED_TRACE(what);
    const Camera& cam = *main().camerasc->thiscam;
    UISystem& ui = *UISystem::of(scene());
    for (Vec2 screen : {Vec2(1080, 1920), Vec2(1080, 2340)}) {
      SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
      ui.setScreen(screen);
      ScreenRect r{Vec2(1e9f), Vec2(-1e9f)};
      for (int i = 0; i < 8; ++i) {
        const Vec3 corner = half * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        Vec2 at;
        ASSERT_TRUE(gl::worldToScreen(cam, Vec3(world * Vec4(corner, 1.0f)), screen, &at));
        r.min = glm::min(r.min, at), r.max = glm::max(r.max, at);
      }
      int controls = 0;
      for (UIRect* e : ui.elements()) {
        auto* label = dynamic_cast<UIText*>(e);
        if (label ? label->text().empty() : !dynamic_cast<UIButton*>(e) && !dynamic_cast<UIPanel*>(e)) continue;
        ++controls;
        const ScreenRect c = ui.rectOf(*e);
        const bool overlap = r.min.x < c.max.x && c.min.x < r.max.x && r.min.y < c.max.y && c.min.y < r.max.y;
        EXPECT_FALSE(overlap) << what << " at " << r.min.x << "," << r.min.y << " .. " << r.max.x << "," << r.max.y
                              << " lies under " << e->object().path() << " at " << c.min.x << "," << c.min.y << " .. "
                              << c.max.x << "," << c.max.y;
      }
      EXPECT_GE(controls, 4) << "LEVELS, the level, the balance and JUMP are on the screen";
    }
  };
  // A prompt's board as drawn: the box of its mesh.
  auto boardClear = [&](GameObject& prompt, const char* where) {
    ASSERT_GT(prompt.get<animlook>()->amount(), 0.9f) << where << ": the prompt is shown";
    clearOfControls(prompt.localToWorld(), prompt.get<MeshRenderer>()->size * 0.5f, prompt.path() + ", " + where);
  };
  GameObject& buy = at("House1/showcase/Board/Buy");
  const Vec3 approach = at("House1/Approach").position();
  walkTo({{0, 0, 12}, {0, 0, 8}, {approach.x, 0, 8}});
  ASSERT_TRUE(play(15.0, [&] { return finger->walk.empty(); }));
  for (float dx : {-5.5f, 0.0f, 5.5f}) {
    walkTo({{approach.x + dx, 0, approach.z}});
    ASSERT_TRUE(play(10.0, [&] { return finger->walk.empty(); }));
    play(2.0);  // the robber stands; the camera catches up
    boardClear(buy, dx < 0 ? "the approach's west end" : dx > 0 ? "the approach's east end" : "the approach");
  }
  const Vec3 door = at("TradeHouse").position();
  walkTo({{approach.x, 0, 8}, {door.x, 0, 8}, {door.x, 0, door.z - 4.5f}});
  ASSERT_TRUE(play(25.0, [&] { return finger->walk.empty(); }));
  play(1.0);
  boardClear(at("TradeHouse/Icon"), "before the trade house's door");
  // The gate's price: a line of text with its capitals centred on its object, taken as a box a little
  // larger than its letters (a "$" reaches a little above and below the capitals).
  GameObject& gate = at("Gate1");
  walkTo({{door.x, 0, 8}, {15, 0, 8}, {15, 0, 35}, {gate.position().x - 2.0f, 0, 35}});
  ASSERT_TRUE(play(40.0, [&] { return main().housemenuscale->go; })) << "walking into the gate offers it";
  play(1.0);  // the menu has grown in
  const TextMesh& price = *at("Gate1/Price").get<TextMesh>();
  const Vec3 letters(0.5f * price.size * float(price.text().size()), 0.75f * price.size, 0.1f);
  clearOfControls(price.object().localToWorld(), letters, "the gate's price " + price.text());
}

// The first gate closes the bridge: the purchase menu refuses one dollar short and the bars stay; at the
// price the gate opens and the robber walks over.
TEST_F(Playthrough, AGateRefusesOneDollarShortAndOpensAtItsPrice) {
  struct Case {
    int32_t money;
    bool opens;
  } cases[] = {{499, false}, {500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.money);
    runner.reset();
    fs::remove_all(dir);
    fs::create_directories(dir);
    saved({{"lvl", 0}, {"money", c.money}});
    start();
    GameObject& gate = at("Gate1");
    const float gx = gate.position().x;
    walkTo({{0, 0, 12}, {0, 0, 8}, {15, 0, 8}, {15, 0, 35}, {gx - 2.0f, 0, 35}});
    ASSERT_TRUE(play(25.0, [&] { return main().housemenuscale->go; })) << "walking into the gate offers it";
    EXPECT_EQ(text(main().buyhousetext), "Unlock next island for 500$?");
    play(1.0);  // the menu grows in before its buttons take a tap
    runner->input().tap("UI/BuyMenu/Yes");
    play(0.5);
    EXPECT_FALSE(main().housemenuscale->go);
    EXPECT_EQ(gate.activeSelf(), !c.opens);
    EXPECT_EQ(store().getInt("money"), c.opens ? 0 : c.money);
    EXPECT_EQ(store().getInt("islands1"), c.opens ? 1 : 0);
    walkTo({{gx + 8.0f, 0, 35}});
    play(6.0);
    if (c.opens)
      EXPECT_GT(hips().x, gx + 3.0f) << "over the bridge";
    else
      EXPECT_LT(hips().x, gx) << "the bars hold the robber back";
  }
}

// Reserve money waits at the trade house: its icon shows, and stepping onto the doorstep pays it out.
TEST_F(Playthrough, TheTradeHousePaysTheReserveOutWhenTheRobberStepsOnItsDoorstep) {
  saved({{"lvl", 0}, {"money", 40}, {"RESmoney", 11500}});
  start();
  play(1.5);
  tradehouse& trade = *scene().findFirst<tradehouse>();
  ASSERT_TRUE(trade.offering());
  EXPECT_GT(at("TradeHouse/Icon").get<animlook>()->amount(), 0.5f) << "the icon is drawn";
  Vec3 door = trade.object().position();
  walkTo({{0, 0, 12}, {0, 0, 8}, {door.x, 0, 8}, {door.x, 0, door.z}});
  ASSERT_TRUE(play(20.0, [&] { return store().getInt("RESmoney") == 0; })) << "the doorstep takes the reserve";
  play(2.2);
  EXPECT_EQ(store().getInt("money"), 11540);
  EXPECT_EQ(text(main().moneytext), "11540$");
}

// Houses without a countdown of their own have a sensor by their open front: walking into it calls the
// police with the sensor's countdown.
TEST_F(Playthrough, AnAlarmAndACameraByTheFrontStartTheCountdown) {
  struct Case {
    int32_t lvl;
    const char* sensor;
    const char* shows;
  } cases[] = {{1, "House1/Alarm", "44"}, {2, "House2/CameraMount/Arm/View", "9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensor);
    runner.reset();
    fs::remove_all(dir);
    fs::create_directories(dir);
    saved({{"lvl", c.lvl}});
    start();
    play(1.0);
    ASSERT_FALSE(policeMenu::main->on) << "the house has no countdown of its own";
    Vec3 s = at(c.sensor).position();
    walkTo({{s.x, 0, s.z}});
    ASSERT_TRUE(play(10.0, [&] { return policeMenu::main->on; })) << "the sensor went off";
    EXPECT_EQ(text(policeMenu::main->timertext), c.shows);
  }
}

// The camera's countdown runs out: the police drop on the robber, visible, and reach it; the lose panel
// opens and its restart plays the same house again with the balance as it was.
TEST_F(Playthrough, ThePoliceCatchTheRobberAndARestartReplaysTheHouse) {
  saved({{"lvl", 2}, {"money", 250}});
  start();
  play(1.0);
  Vec3 s = at("House2/CameraMount/Arm/View").position();
  walkTo({{s.x, 0, s.z}});
  ASSERT_TRUE(play(10.0, [&] { return policeMenu::main->on; }));
  finger->walk.clear();  // and wait there
  ASSERT_TRUE(play(10.0, [&] { return main().loose; })) << "nine seconds later the round is lost";
  std::vector<policemenForce*> cops = scene().findAll<policemenForce>();
  ASSERT_FALSE(cops.empty());
  for (policemenForce* cop : cops) {
    MeshRenderer* look = cop->object().get<MeshRenderer>();
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->visible());
  }
  auto nearest = [&] {
    float best = 1e9f;
    for (policemenForce* cop : scene().findAll<policemenForce>())
      best = std::min(best, glm::distance(cop->object().position(), hips()));
    return best;
  };
  float closest = 1e9f;
  play(5.0, [&] {
    closest = std::min(closest, nearest());
    return false;
  });
  EXPECT_LT(closest, 2.0f) << "a chaser reaches the robber";
  finger->step = [done = false](Scene& sc, Input& in, const GameTime&) mutable {
    if (!done && Main::main->losePanelAnim->currentClip() == "FinishOpen" && Main::main->losePanelAnim->plays() > 0) {
      done = true;
      in.tap("UI/LosePanel/Restart");
    }
  };
  int loads = runner->scenes().loads();
  ASSERT_TRUE(play(6.0, [&] { return runner->scenes().loads() > loads; })) << "the restart reloads";
  play(0.1);
  EXPECT_FALSE(main().loose);
  EXPECT_EQ(main().reservedHouse(), &at("House2"));
  EXPECT_EQ(store().getInt("money"), 250);
}

// A whole round by the built-in player, through the same input: the roof over the robber lifts away, the loot
// goes into the marked zone, money flies, the effects leave nothing behind, and the next round reads LVL 2.
// DRIVE then takes the robber out by car: the car is shown around it, held level.
TEST_F(Playthrough, ARoundPlayedThroughLiftsTheRoofPaysCountsAndDrivesAway) {
  saved({{"lvl", 0}});
  start(true);
  GameObject& roof = at("House0/playable/roof/Part");
  const float rest = roof.position().y;
  size_t sparkles = 0;  // the delivered loot's find effect
  auto watchSparkles = [&] { sparkles = std::max(sparkles, ParticleSystem::of(scene())->aliveParticles()); };
  play(1.5, [&] { return watchSparkles(), false; });
  EXPECT_GT(roof.position().y, rest + 3.0f) << "the roof over the robber lifts";
  EXPECT_FALSE(roof.get<MeshRenderer>()->visible()) << "and fades out of the camera's view as it rises";
  EXPECT_EQ(text(main().numberlevel), "LVL 1");
  size_t moneySeen = 0;
  ASSERT_TRUE(play(60.0, [&] {
    moneySeen = std::max(moneySeen, scene().findAll<moneygoing>().size());
    watchSparkles();
    return main().finishPanelAnim->currentClip() == "FinishOpen" && main().finishPanelAnim->plays() > 0;
  })) << "the loot was carried into the zone";
  handover->taken = true;
  EXPECT_EQ(store().getInt("money"), 100);
  EXPECT_EQ(text(main().moneytext), "100$");
  EXPECT_GT(moneySeen, 0u) << "money items flew toward the counter";
  EXPECT_GT(sparkles, 0u) << "a delivered item bursts into sparkles";
  play(2.0);
  EXPECT_TRUE(scene().findAll<effectlifetime>().empty()) << "finished effects leave nothing behind";
  EXPECT_TRUE(scene().findAll<ParticleEmitter>().empty());
  EXPECT_TRUE(scene().findAll<moneygoing>().empty());
  runner->input().tap("UI/FinishPanel/Drive");
  play(1.0);
  GameObject& car = at("Car");
  EXPECT_TRUE(car.activeInHierarchy()) << "the car is shown in car mode";
  EXPECT_TRUE(main().camerasc->incar);
  EXPECT_LT(glm::distance(Vec2(car.position().x, car.position().z), Vec2(hips().x, hips().z)), 0.5f);
  Vec3 up = car.up();
  EXPECT_GT(up.y, 0.99f) << "held level";
  EXPECT_EQ(store().getInt("lvl"), 1) << "the getaway pays nothing twice";
  EXPECT_EQ(store().getInt("money"), 100);
  // Out by car to the next house's prompt, which starts the next round, read as LVL 2.
  GameObject& buy = at("House1/showcase/Board/Buy");
  handover->step = [&, tapped = false](Scene&, Input& in, const GameTime&) mutable {
    Vec3 at = hips();
    Vec3 goal(30.0f, 0.0f, 11.0f);
    if (!tapped && buy.get<Animator>()->getBool("go")) {
      tapped = true;
      in.setPointer(false);
      in.tap(buy.path());
      return;
    }
    Vec2 d(goal.x - at.x, goal.z - at.z);
    if (glm::length(d) < 1.0f || tapped) return in.setPointer(false);
    in.setPointer(true, Vec2(540.0f, 1500.0f));
    in.setKnob(glm::normalize(d) * 40.0f);
  };
  ASSERT_TRUE(play(20.0, [&] { return main().reservedHouse() == &at("House1"); }));
  EXPECT_EQ(text(main().numberlevel), "LVL 2");
  EXPECT_FALSE(car.activeInHierarchy());
}

// The LEVELS control on the island takes the player to the level sequence.
TEST_F(Playthrough, TheLevelsControlTakesThePlayerToTheLevelSequence) {
  saved({{"lvl", 0}});
  start();
  play(0.5);
  runner->input().tap("UI/Levels");
  ASSERT_TRUE(play(2.0, [&] { return scene().name() == "levels"; }));
}

// The whole game by the built-in player from an empty save: twenty houses, both gates bought on the way
// when the balance reaches them, the renewal, and the old balance turned in at the trade house.
TEST_F(Playthrough, TheBuiltInPlayerPlaysThroughTheRenewalAndTheTradeHouse) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "half an hour of game time outlasts the sanitizers' time limit; played in release";
#endif
  start(true);
  ASSERT_TRUE(play(2400.0, [&] {
    return store().getInt("renew") == 1 && store().getInt("RESmoney") == 0 && store().getInt("money") > 0;
  })) << out.str();
  std::string report = out.str();
  EXPECT_NE(report.find("autoplay: gate 1 bought for 500$"), std::string::npos) << report;
  EXPECT_NE(report.find("autoplay: gate 2 bought for 1500$"), std::string::npos) << report;
  EXPECT_NE(report.find("world renewed"), std::string::npos) << report;
  EXPECT_NE(report.find("autoplay: trade house paid "), std::string::npos) << report;
  play(2.5);
  // The balance before the renewal, less nothing: the reserve came back whole.
  size_t at = report.find("$ and ");
  ASSERT_NE(at, std::string::npos);
  int32_t reserve = std::stoi(report.substr(at + 6));
  EXPECT_EQ(store().getInt("money"), reserve + 100 * (store().getInt("lvl") > 0));
  EXPECT_EQ(text(main().moneytext), std::to_string(store().getInt("money")) + "$");
}

// Loot knocked into the sea washes back to where it lay in its house, so a round without a countdown never sticks.
TEST_F(Playthrough, LootThatFallsIntoTheSeaComesBackToItsHouse) {
  saved({{"lvl", 1}});
  start();
  play(0.5);
  GameObject& item = at("House1/types/Loot0");
  const Vec3 lay = item.position();
  item.setPosition(Vec3(30.0f, 3.0f, -70.0f));  // flung out over the water south of the island
  ASSERT_TRUE(play(5.0, [&] { return item.position().y > 0.0f && item.position().z > 15.0f; })) << "back in the house";
  play(2.0);
  EXPECT_LT(std::hypot(item.position().x - lay.x, item.position().z - lay.z), 1.0f) << "where it lay";
  EXPECT_GT(item.position().y, -0.1f) << "resting on the floor";
  EXPECT_NE(std::find(main().levelStealItems.begin(), main().levelStealItems.end(), Ref<GameObject>(item)),
            main().levelStealItems.end())
      << "still to be delivered";
}

}  // namespace
}  // namespace heist::test
