// The house and its looks, the purchase prompt and its 30-unit watch, the tap target, the trade house.
#include "flow/world_fixture.h"
#include "houses/housetrigger.h"
#include "houses/popupclick.h"
#include "houses/tradehouse.h"

namespace heist::test {

// Houses, the purchase prompt and the trade house are tested in small worlds built by hand. Saved
// values go into the store first, then fresh() gives a new scene, the parts are added, and start()
// runs once everything is wired. After that the tests call the components directly and move game
// time with advance(), so zone entries and taps happen exactly when a test wants them. Paint,
// Prompt and Trade each add the set-up their own group shares.
TEST_F(World, HouseComesUpRobbedOnlyForKeyOne) {
  struct Case {
    int32_t saved;
    bool robbed;
  };
  // Robbed means exactly 1: the values 2 and -1 would expose a check for "not zero" or, in the
  // case of 2, for "above zero".
  for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.saved);
    // The store outlives fresh(), so without this the 1 saved by one case would still be there for
    // the next.
    store->deleteAll();
    store->setInt("lvl", 0);
    // Zero is not written, so that case covers a key that is absent. The key's number is the first
    // value given to makeHouse below, 7.
    if (c.saved != 0) store->setInt("house7", c.saved);
    fresh();
    makeMain(houses(1));
    HousePrefab& h = *makeHouse({7, 100, 0, 1, Vec3(90, 0, 0)}).get<HousePrefab>();
    start();
    EXPECT_EQ(h.done->activeSelf(), c.robbed);
    EXPECT_EQ(h.showcase->activeSelf(), !c.robbed);
    EXPECT_TRUE(h.fences->activeSelf()) << "fences keep their visibility";
  }
}

TEST_F(World, PlayableAfterRobbedKeepsDoneShownAndCountdownOnlyAboveZero) {
  struct Case {
    int32_t timer;
    bool counts;
  };
  for (Case c : {Case{0, false}, Case{-5, false}, Case{1, true}, Case{40, true}}) {
    SCOPED_TRACE(c.timer);
    fresh();
    makeMain(houses(1));
    HousePrefab& h = *makeHouse({9, 100, c.timer, 1, Vec3(90, 0, 0)}).get<HousePrefab>();
    start();
    // Being robbed first is what shows the done look. MakeMePlayable must then add the playable
    // look without taking that one away.
    h.ImRobbed();
    h.MakeMePlayable();
    EXPECT_TRUE(h.playable->activeSelf());
    EXPECT_TRUE(h.done->activeSelf());
    EXPECT_FALSE(h.fences->activeSelf());
    // A countdown of 1 is lost at once, inside the call.
    EXPECT_EQ(policeMenu::main->on || Main::main->loose, c.counts);
  }
}

class Paint : public World {
 protected:
  // Gives a house with two wall and two roof materials and housetype 1, the last valid index. It
  // returns before start(), so a test can still add renderers or change the index.
  HousePrefab& paintable() {
    fresh();
    makeMain(houses(1));
    HousePrefab& h = *makeHouse({5, 100, 0, 1, Vec3(90, 0, 0)}).get<HousePrefab>();
    for (int i = 0; i < 2; ++i) {
      h.wallmats.push_back(Material::make("Wall" + std::to_string(i)));
      h.roofmats.push_back(Material::make("Roof" + std::to_string(i)));
    }
    h.housetype = 1;
    return h;
  }
  // The slots begin as empty references, so a slot still null after ChangeColor() proves that its
  // renderer was passed over.
  MeshRenderer& renderer(GameObject& under, int slots) {
    auto& r = child(under, "Mesh").add<MeshRenderer>();
    r.setMaterials(std::vector<MaterialRef>(slots));
    return r;
  }
};

TEST_F(Paint, EverySlotTakesTheSchemeMaterialAndHiddenLooksAreSkipped) {
  HousePrefab& h = paintable();
  h.playable->setActive(true);
  MeshRenderer& three = renderer(*h.playable->child(0), 3);
  MeshRenderer& one = renderer(*h.playable->child(1), 1);
  MeshRenderer& roof = renderer(*h.showcase->child(1), 1);
  MeshRenderer& hidden = renderer(*h.done->child(0), 2);  // done is hidden
  GameObject& off = child(*h.showcase->child(0), "Off");
  off.setActive(false);
  MeshRenderer& inactive = renderer(off, 1);
  start();
  // Starting a house settles which of its looks are shown, so playable is switched on again before
  // painting.
  h.playable->setActive(true);
  // The result counts renderers, not slots: three, one and roof make 3, although they hold 3 + 1 +
  // 1 = 5 slots. The renderer under the hidden done look and the one under the switched-off child
  // are left out.
  EXPECT_EQ(h.ChangeColor(), 3);
  EXPECT_EQ(three.materialCount(), 3u);
  for (auto& m : three.materials()) EXPECT_EQ(m, h.wallmats[1]);
  EXPECT_EQ(one.materials()[0], h.wallmats[1]);
  EXPECT_EQ(roof.materials()[0], h.roofmats[1]);
  EXPECT_FALSE(one.castShadows || one.receiveShadows || one.useLightProbes || one.useReflectionProbes);
  EXPECT_EQ(hidden.materials()[0], nullptr);
  EXPECT_EQ(inactive.materials()[0], nullptr);
}

TEST_F(Paint, BadSchemeIndexIsReportedNamingTheHouse) {
  HousePrefab& h = paintable();
  // With two materials in each list the valid indices are 0 and 1, so 2 is the first one past the
  // end.
  h.housetype = 2;
  start();
  try {
    h.ChangeColor();
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("houseid 5"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("housetype 2"), std::string::npos) << e.what();
  }
}

// --- The prompt ---

class Prompt : public World {
 protected:
  // Builds a sign and an approach zone on the second of two houses, so a tap that reserved the
  // first one would be noticed. The trigger's popup is the same animator that sits on the tap
  // target, so both components act on one "go" flag.
  void SetUp() override {
    World::SetUp();
    fresh();
    m = &makeMain(houses(2));
    GameObject& h = *m->houses[1];
    GameObject& sign = child(h, "Sign", Vec3(0, 0, 4));
    GameObject& board = child(sign, "Board");
    // Buy hangs under Board, Board under Sign and Sign under the house, which puts the house
    // exactly three parents above the tapped object.
    tapTarget = &child(board, "Buy");
    tapTarget->add<BoxCollider>();
    tapAnim = &animator(*tapTarget, R"({"go": false})");
    tapTarget->add<popupclick>();
    GameObject& zone = child(h, "Approach", Vec3(0, 0, 8));
    zone.add<BoxCollider>().isTrigger = true;
    trigger = &zone.add<housetrigger>();
    trigger->popup = *tapAnim;
    player = &scene->create("RobberBody");
    player->setLayer(11);
    player->add<BoxCollider>();
    start();
  }
  // Moves the player rig, not the RobberBody whose collider is handed to the trigger: the watch
  // measures from the rig, while the collider only opens the prompt.
  void robberAt(float distance) { m->playerrig->setPosition(trigger->object().position() + Vec3(distance, 0, 0)); }

  Main* m = nullptr;
  GameObject* tapTarget = nullptr;
  Animator* tapAnim = nullptr;
  housetrigger* trigger = nullptr;
  GameObject* player = nullptr;
};

TEST_F(Prompt, ThirtyUnitsKeepsItShownJustBeyondHidesItAtTheNextCheck) {
  robberAt(30.0f);
  trigger->onZoneEntered(*player->get<Collider>());
  EXPECT_TRUE(tapAnim->getBool("go"));
  // Two seconds span several checks, so the limit itself is shown to be inclusive.
  advance(2.0);
  EXPECT_TRUE(tapAnim->getBool("go")) << "exactly 30 units keeps it";
  robberAt(30.01f);
  // Half a second for the next check to fall due, plus one sixtieth so that a frame surely reaches
  // it.
  advance(0.5 + 1.0 / 60.0);
  EXPECT_FALSE(tapAnim->getBool("go"));
  EXPECT_FALSE(trigger->watching());
}

// A ragdoll's parts come and go through the volume all the time: however often they do, one watch runs,
// and it still hides the prompt once the robber has gone.
TEST_F(Prompt, PartsWalkingInAgainAndAgainKeepOneWatch) {
  robberAt(5.0f);
  // Counted before the first entry, because only the difference made by the watch matters here.
  const size_t before = scene->scheduler().pending();
  // Sixty entries a tenth of a second apart make six seconds of coming and going. A watch started
  // for each entry would leave far more than one extra task pending.
  for (int i = 0; i < 60; ++i) {
    trigger->onZoneEntered(*player->get<Collider>());
    advance(0.1);
  }
  EXPECT_EQ(scene->scheduler().pending(), before + 1);
  EXPECT_TRUE(tapAnim->getBool("go"));
  robberAt(31.0f);
  advance(0.5 + 1.0 / 60.0);
  EXPECT_FALSE(tapAnim->getBool("go"));
  // Hiding the prompt also ends the watch, so its task must have left the scheduler.
  EXPECT_EQ(scene->scheduler().pending(), before);
  trigger->onZoneEntered(*player->get<Collider>());  // back again: watched again
  EXPECT_TRUE(trigger->watching());
  EXPECT_EQ(scene->scheduler().pending(), before + 1);
}

TEST_F(Prompt, OtherLayersNeverShowIt_ADistantLayer11ObjectIsHiddenAtTheFirstCheck) {
  GameObject& crate = scene->create("Crate");
  crate.setLayer(12);
  crate.add<BoxCollider>();
  trigger->onZoneEntered(*crate.get<Collider>());
  EXPECT_FALSE(tapAnim->getBool("go"));
  // The distance is not looked at on entry: even at 200 units the prompt appears, and the first
  // check half a second later takes it away.
  robberAt(200.0f);
  trigger->onZoneEntered(*player->get<Collider>());
  EXPECT_TRUE(tapAnim->getBool("go"));
  advance(0.55);
  EXPECT_FALSE(tapAnim->getBool("go"));
}

TEST_F(Prompt, TapBuysTheHouseThreeLevelsUpEveryTime) {
  robberAt(1.0f);
  trigger->onZoneEntered(*player->get<Collider>());
  tapTarget->get<popupclick>()->onTapped();
  EXPECT_EQ(m->reservedHouse(), m->houses[1].get());
  EXPECT_FALSE(tapAnim->getBool("go"));
  EXPECT_TRUE(trigger->watching()) << "the watch goes on after a tap";
  // Taken after the first tap, so a second tap that listed the same items again would raise the
  // count.
  size_t listed = m->levelStealItems.size();
  tapTarget->get<popupclick>()->onTapped();
  EXPECT_EQ(m->reservedHouse(), m->houses[1].get()) << "a second tap starts the round again";
  EXPECT_EQ(m->levelStealItems.size(), listed) << "with the house's items listed once";
}

// --- The trade house ---

class Trade : public World {
 protected:
  // Passing saved as false leaves RESmoney absent instead of storing a zero. The balance starts at
  // 10, so a paid reserve of 150 shows up as 160.
  void build(int32_t reserve, bool saved = true) {
    if (saved) store->setInt("RESmoney", reserve);
    store->setInt("money", 10);
    fresh();
    m = &makeMain(houses(1));
    GameObject& b = scene->create("TradeHouse");
    b.add<BoxCollider>().isTrigger = true;
    t = &b.add<tradehouse>();
    t->popup = animator(child(b, "Icon"), R"({"go": false})");
    t->moneyincomeanim = animator(child(b, "Coins"), R"({"go": "trigger"})");
    player = &scene->create("RobberBody");
    player->setLayer(11);
    player->add<BoxCollider>();
    start();
  }
  void enter() { t->onZoneEntered(*player->get<Collider>()); }
  Main* m = nullptr;
  tradehouse* t = nullptr;
  GameObject* player = nullptr;
};

TEST_F(Trade, PaysOutOneSecondAfterStartAndShowsTheBalanceTwoSecondsAfterTheTurnIn) {
  build(150);
  enter();  // during the first second: no icon update has run yet
  EXPECT_EQ(store->getInt("RESmoney"), 150);
  // The two steps end at 0.95 and 1.05 seconds, one on each side of the one-second start.
  advance(0.95);
  EXPECT_FALSE(t->popup->getBool("go"));
  advance(0.1);
  EXPECT_TRUE(t->popup->getBool("go"));
  enter();
  EXPECT_TRUE(t->moneyincomeanim->isTriggerSet("go"));
  EXPECT_FALSE(t->popup->getBool("go"));
  EXPECT_EQ(store->getInt("RESmoney"), 0);
  EXPECT_EQ(m->playerReservedMoney, 0);
  // Saved at once together with the reserve's end; the counter follows two seconds later.
  EXPECT_EQ(store->getInt("money"), 160);
  EXPECT_EQ(text(m->moneytext), "10$");
  enter();  // paying out: nothing
  // Again the steps fall on both sides of the limit: 1.9 and then 2.05 seconds after the turn-in.
  // The counter must still read 10$ at the first, although the store already holds 160.
  advance(1.9);
  EXPECT_EQ(text(m->moneytext), "10$");
  advance(0.15);
  EXPECT_EQ(text(m->moneytext), "160$");
  EXPECT_EQ(store->getInt("money"), 160);
}

TEST_F(Trade, NothingToTradeForAbsentZeroOrNegativeReserve) {
  struct Case {
    int32_t reserve;
    bool saved;
  };
  // The first two cases tell an absent key from a stored zero. If the negative reserve were paid
  // out, the balance would drop from 10 to -10.
  for (Case c : {Case{0, false}, Case{0, true}, Case{-20, true}}) {
    SCOPED_TRACE(c.reserve);
    store->deleteAll();
    build(c.reserve, c.saved);
    advance(1.1);
    EXPECT_FALSE(t->popup->getBool("go"));
    enter();
    EXPECT_EQ(store->getInt("money"), 10);
    EXPECT_FALSE(t->moneyincomeanim->isTriggerSet("go"));
  }
}

TEST_F(Trade, OtherLayersNeverTurnIn) {
  build(150);
  // The first second has passed, so a reserve could be turned in now and only the layer stands in
  // the way.
  advance(1.1);
  player->setLayer(12);
  enter();
  EXPECT_EQ(store->getInt("RESmoney"), 150);
}

TEST_F(Trade, AReloadDuringThePayOutLosesNothing) {
  build(150);
  advance(1.1);
  enter();
  // No time passes after the turn-in, so the two-second step never runs. The 160 must come from
  // what was saved at the turn-in, and the new Main reads it back for its counter.
  fresh();  // the scene is gone before AddMoney
  makeMain(houses(1));
  start();
  EXPECT_EQ(store->getInt("money"), 160);
  EXPECT_EQ(text(Main::main->moneytext), "160$");
}

}  // namespace heist::test
