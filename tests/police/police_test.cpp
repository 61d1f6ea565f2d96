// The police countdown, alarms, cameras and chasers.
#include "flow/world_fixture.h"
#include "police/ALARM.h"
#include "police/CCTV.h"

namespace heist::test {

// Drives the police countdown, the sensors that start it and the chaser by direct calls, then
// reads the panel's text and on flag, Main's loose flag or a body's velocity. SetUp takes the
// panel from policeMenu::main after start() and ends the test if there is none. Sensor tests build
// their own alarms and cameras and call onZoneEntered by hand, so nothing has to overlap in a
// physics step. Time moves through advance, so whatever is checked before it is what the call did
// at once.
class Police : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    fresh();
    m = &makeMain(houses(1));
    start();
    panel = policeMenu::main.get();
    ASSERT_NE(panel, nullptr);
  }
  bool panelShown() const { return panel->object().child(0)->activeSelf(); }
  std::string shown() const { return panel->timertext->text(); }
  Main* m = nullptr;
  policeMenu* panel = nullptr;
};

struct CountCase {
  const char* name;
  int32_t start;
  std::vector<const char*> shownEachSecond;  // at once, then after each further second
  int lostAfterSeconds;                      // -1: never within what is shown
};

class Countdown : public Police, public ::testing::WithParamInterface<CountCase> {};

// StartTimer takes the first second off at once, so the text after s seconds is start - 1 - s: a
// start of 10 shows 9 straight away and reaches 0, and the loss, after 9 seconds. The loss comes
// on landing at 0, so starts of 0 and -3 begin past it, at -1 and -4, and keep counting without
// losing.
TEST_P(Countdown, ShowsOneLessEachSecondAndLosesAtZero) {
  const CountCase& c = GetParam();
  panel->StartTimer(c.start);
  for (size_t s = 0; s < c.shownEachSecond.size(); ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(shown(), c.shownEachSecond[s]);
    bool lost = c.lostAfterSeconds >= 0 && int(s) >= c.lostAfterSeconds;
    EXPECT_EQ(m->loose, lost);
    EXPECT_EQ(panel->on, !lost);
    EXPECT_EQ(panelShown(), !lost);
    advance(1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, Countdown,
    ::testing::Values(CountCase{"ten", 10, {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "0"}, 9},
                      CountCase{"one", 1, {"0", "0"}, 0}, CountCase{"zero", 0, {"-1", "-2", "-3"}, -1},
                      CountCase{"negative", -3, {"-4", "-5"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Police, StopWhileIdleHidesAndKeepsTheLastValue) {
  panel->StartTimer(5);
  advance(1.0);
  panel->StopTimer();
  EXPECT_FALSE(panel->on);
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(shown(), "3");
  panel->StopTimer();
  EXPECT_EQ(shown(), "3");
  // Counting on from 3 would reach 0 well within these 10 seconds, so this tells a stopped
  // countdown from a merely hidden one.
  advance(10.0);
  EXPECT_FALSE(m->loose);
}

TEST_F(Police, StartWhileRunningRestartsTheOneCountdown) {
  for (bool stopFirst : {false, true}) {
    SCOPED_TRACE(stopFirst);
    panel->StartTimer(20);
    // Half a second puts the old countdown out of step with the new one. Were it still running,
    // its ticks would fall between the new ones and the text would drop by two a second.
    advance(0.5);
    if (stopFirst) panel->StopTimer();
    panel->StartTimer(10);
    EXPECT_EQ(shown(), "9");
    for (int s = 1; s <= 5; ++s) {
      advance(1.0);
      EXPECT_EQ(shown(), std::to_string(9 - s)) << "one step a second";
    }
    panel->StopTimer();
  }
}

TEST_F(Police, StoppedCountdownNeverLoses) {
  panel->StartTimer(3);
  advance(1.0);
  panel->StopTimer();
  // The count stood at 1 when it was stopped, a single second short of losing.
  advance(5.0);
  EXPECT_FALSE(m->loose);
}

// --- Sensors ---

class Sensors : public Police {
 protected:
  ALARM& alarm(int32_t time) {
    GameObject& a = scene->create("Alarm");
    // The siren has to be the alarm's first child, because the tests look for its clip player at
    // child(0).
    clips(child(a, "Siren"), {"loop:Wail"});
    a.add<BoxCollider>().isTrigger = true;
    auto& al = a.add<ALARM>();
    al.timerTime = time;
    return al;
  }
  // The clip sits on the mount, and the trigger, lens and CCTV sit on the view two levels below; a
  // test climbs parent() twice to find the clip. Cameras given the same material share it until
  // one takes its own.
  CCTV& camera(const MaterialRef& shared) {
    GameObject& mount = scene->create("CameraMount");
    clips(mount, {"loop:Pan"});
    GameObject& arm = child(mount, "Arm");
    GameObject& view = child(arm, "View");
    view.add<BoxCollider>().isTrigger = true;
    view.add<MeshRenderer>().setMaterial(shared);
    return view.add<CCTV>();
  }
  Collider& body(int layer) {
    GameObject& o = scene->create("Part");
    o.setLayer(layer);
    return o.add<BoxCollider>();
  }
};

TEST_F(Sensors, OnlyLayer12SetsThemOff) {
  MaterialRef mat = Material::make("Lens");
  // 11 and 13 are the neighbours of 12. Each pass builds new sensors, so a spent one cannot hide a
  // wrong layer getting through.
  for (int layer : {0, 2, 11, 13}) {
    alarm(30).onZoneEntered(body(layer));
    camera(mat).onZoneEntered(body(layer));
  }
  EXPECT_FALSE(panel->on);
}

TEST_F(Sensors, AlarmStartsItsCountdownOnceAndStopsItsSiren) {
  ALARM& a = alarm(30);
  a.onZoneEntered(body(12));
  EXPECT_TRUE(a.spent());
  EXPECT_FALSE(a.object().child(0)->get<ClipPlayer>()->isPlaying());
  EXPECT_EQ(shown(), "29");
  // With the countdown stopped, the spent state alone is left to block the second entry.
  panel->StopTimer();
  a.onZoneEntered(body(12));
  EXPECT_FALSE(panel->on) << "a spent alarm never goes off again";
}

TEST_F(Sensors, AlarmOfOneLosesAtOnce) {
  alarm(1).onZoneEntered(body(12));
  EXPECT_TRUE(m->loose);
}

TEST_F(Sensors, ArmedSensorIgnoresEntriesWhileACountdownRunsAndGoesOffAfter) {
  MaterialRef mat = Material::make("Lens");
  CCTV& c = camera(mat);
  panel->StartTimer(50);
  c.onZoneEntered(body(12));
  EXPECT_FALSE(c.spent());
  EXPECT_EQ(shown(), "49");
  panel->StopTimer();
  c.onZoneEntered(body(12));
  EXPECT_TRUE(c.spent());
  EXPECT_EQ(shown(), "9") << "a camera calls the police for 10 seconds";
  // The camera's 10 shows as 9 at once, so the loss is due 9 seconds later: not yet at 8.95, but
  // past at 9.05.
  advance(8.95);
  EXPECT_FALSE(m->loose);
  advance(0.1);
  EXPECT_TRUE(m->loose);
}

TEST_F(Sensors, CameraPalesItsOwnLensOnly) {
  MaterialRef mat = Material::make("Lens");
  CCTV& a = camera(mat);
  CCTV& b = camera(mat);
  a.onZoneEntered(body(12));
  MeshRenderer& lensA = *a.object().get<MeshRenderer>();
  MeshRenderer& lensB = *b.object().get<MeshRenderer>();
  EXPECT_TRUE(lensA.ownsMaterial());
  EXPECT_EQ(lensA.material()->colour, Vec4(1, 1, 1, 0.2f));
  EXPECT_EQ(lensB.material()->colour, Vec4(1.0f)) << "the other camera keeps its colour";
  // The shared material must stay opaque too, or cameras that start with it later would be pale
  // from the outset.
  EXPECT_EQ(mat->colour, Vec4(1.0f));
  EXPECT_FALSE(a.object().parent()->parent()->get<ClipPlayer>()->isPlaying());
}

// No time passes between the entries. The second alarm finds the countdown already running, so it
// stays armed and the text shows 29 rather than 59.
TEST_F(Sensors, TwoSensorsInOneStepStartOneCountdown) {
  ALARM& a = alarm(30);
  ALARM& b = alarm(60);
  a.onZoneEntered(body(12));
  b.onZoneEntered(body(12));
  EXPECT_EQ(shown(), "29");
  EXPECT_FALSE(b.spent());
}

// --- Chasers ---

TEST_F(Police, ChaserFliesAtTheTargetAtTenAndStopsOnIt) {
  struct Case {
    Vec3 chaser, target, velocity;
  };
  // The offset to the target is scaled to length 10: from (3,4,0) to the origin it is (-3,-4,0),
  // of length 5, which gives (-6,-8,0). The last case has no direction at all and must give zero,
  // not the NaN of normalising a zero vector.
  for (Case c : {Case{{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}, Case{{1, 11, 1}, {1, 1, 1}, {0, -10, 0}},
                 Case{{3, 4, 0}, {0, 0, 0}, {-6, -8, 0}}, Case{{2, 2, 2}, {2, 2, 2}, {0, 0, 0}}}) {
    GameObject& target = scene->create("Target");
    target.setPosition(c.target);
    GameObject& cop = scene->create("Cop");
    cop.setPosition(c.chaser);
    RigidBody& rb = cop.add<RigidBody>();
    // A velocity left over from before shows that the step replaces it instead of adding to it,
    // and that a chaser on its target is really stopped.
    rb.setVelocity(Vec3(5, 5, 5));
    policemenForce& f = cop.add<policemenForce>();
    f.player = target;
    f.onPhysicsStep();
    EXPECT_NEAR(glm::distance(rb.velocity(), c.velocity), 0.0f, 1e-4);
  }
}

}  // namespace heist::test
