// The level flow with its finish zone and falling platform, island gates, and the renewal.
#include "flow/fallingplatform.h"
#include "flow/finishplayercollider.h"
#include "flow/world_fixture.h"

namespace heist::test {

// The tests set lvl by hand and call the level methods directly, so build() has to leave a started
// scene in which no level copy is needed yet.
class Levels : public World {
 protected:
  // Four level templates; level k has k loot items under its first child (level 0: none).
  Main& build() {
    fresh();
    Main& m = makeMain(houses(1));
    GameObject& templates = *templateHolder;
    for (int k = 0; k < 4; ++k) {
      // The templates stand 100 units apart along z, so the position of a copy tells which
      // template it was made from: level 3 belongs at z 300.
      GameObject& level = child(templates, "Level" + std::to_string(k), Vec3(0, 0, 100.0f * k));
      GameObject& loot = child(level, "Loot");
      for (int i = 0; i < k; ++i) child(loot, "Item" + std::to_string(i)).add<BoxCollider>();
      m.levels.emplace_back(level);
      m.lvltexts.push_back("Caption " + std::to_string(k));
    }
    scene->markTemplate(templates);
    start();
    return m;
  }
};

TEST_F(Levels, CreateBuildsTheCopyListsItsLootAndShowsCaptionAndNumber) {
  Main& m = build();
  m.lvl = 0;
  m.LevelCreate();
  ASSERT_NE(m.currentLevel(), nullptr);
  EXPECT_TRUE(m.currentLevel()->activeInHierarchy());
  EXPECT_FALSE(m.currentLevel()->isTemplate());
  EXPECT_TRUE(m.levelStealItems.empty()) << "level 0's loot parent has no children";
  EXPECT_EQ(text(m.numberlevel), "LVL 1");
  EXPECT_EQ(text(m.leveltext), "Caption 0");
  EXPECT_FALSE(m.bannerLoadedYet());
  // Holding the first copy in a Ref lets the test ask, after the second LevelCreate, whether it
  // was destroyed.
  Ref<GameObject> first = m.currentLevel();
  m.lvl = 3;
  m.LevelCreate();
  EXPECT_TRUE(first->destroyed()) << "at most one level copy lives";
  EXPECT_EQ(m.levelStealItems.size(), 3u);
  EXPECT_EQ(m.currentLevel()->position(), Vec3(0, 0, 300));
  EXPECT_EQ(text(m.numberlevel), "LVL 4");
}

TEST_F(Levels, BannerFromLevelTwoCreatedOnce) {
  Main& m = build();
  for (int32_t l : {0, 1}) {
    m.lvl = l;
    m.LevelCreate();
    EXPECT_FALSE(m.bannerLoadedYet());
  }
  // Levels 0 and 1 left the banner uncreated, so lvl 2 is the lowest value that creates it.
  m.lvl = 2;
  m.LevelCreate();
  EXPECT_TRUE(m.bannerLoadedYet());
}

TEST_F(Levels, RestartKeepsThePanelNextLevelClosesIt) {
  Main& m = build();
  m.lvl = 2;
  // The rig is moved away first, otherwise the reset to (0, 1, 0) could pass without LevelRestart
  // doing anything.
  m.playerrig->setPosition(Vec3(9, 9, 9));
  m.LevelRestart();
  EXPECT_EQ(m.playerrig->localPosition(), Vec3(0, 1, 0));
  // No clip has played up to here, so the FinishClose checked below can come only from NextLevel.
  EXPECT_TRUE(m.finishPanelAnim->plays() == 0);
  EXPECT_EQ(m.levelStealItems.size(), 2u);
  m.NextLevel();
  EXPECT_EQ(m.finishPanelAnim->currentClip(), "FinishClose");
}

TEST_F(Levels, FinishAdvancesAndWrapsToTwo) {
  struct Case {
    int32_t lvl, stored;
  };
  // There are four levels, 0 to 3. Finishing 0, 1 or 2 stores the next number, while finishing 3
  // goes back to 2 and not to 0, so the first two levels are not repeated.
  for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 2}}) {
    Main& m = build();
    m.lvl = c.lvl;
    ads.ready = true;
    ads.shown = 0;
    // A minute is longer than the thirty-second ad spacing, which leaves the level as the deciding
    // factor. It is the level just finished that counts: going from 1 to 2 shows no ad, but going
    // from 3 to 2 shows one.
    clock.advance(std::chrono::minutes(1));
    m.Finish();
    EXPECT_EQ(store->getInt("lvl"), c.stored) << c.lvl;
    EXPECT_EQ(m.lvl, c.stored);
    EXPECT_EQ(m.finishPanelAnim->currentClip(), "FinishOpen");
    EXPECT_EQ(ads.shown, c.lvl > 1 ? 1 : 0) << c.lvl;
  }
}

TEST_F(Levels, FinishZoneCountsOnlyThePlayersFirstEntry) {
  Main& m = build();
  m.lvl = 1;
  GameObject& zone = scene->create("FinishZone");
  auto& finish = zone.add<finishplayercollider>();
  GameObject& crate = scene->create("Crate");
  crate.add<BoxCollider>();
  GameObject& robberPart = scene->create("Hips");
  // The tag is what sets this part apart from the crate, which has a collider too but must not end
  // the level.
  robberPart.setTag("Player");
  robberPart.add<BoxCollider>();
  advance(1.0 / 60.0);  // its onStart finds Main
  finish.onZoneEntered(*crate.get<Collider>());
  EXPECT_FALSE(finish.hasEnded());
  finish.onZoneEntered(*robberPart.get<Collider>());
  finish.onZoneEntered(*robberPart.get<Collider>());
  // The finish is delayed by about half a second: nothing is saved after 0.45 s, and lvl 2 is
  // there after 0.55 s. Had the second entry counted as well, another Finish would have taken lvl
  // on to 3 by the last check.
  advance(0.45);
  EXPECT_EQ(store->getInt("lvl"), 0);
  advance(0.1);
  EXPECT_EQ(store->getInt("lvl"), 2);
  advance(2.0);
  EXPECT_EQ(store->getInt("lvl"), 2) << "only the first entry counts";
}

TEST(FallingPlatformReadout, RoundsHalvesToEven) {
  struct Case {
    float y;
    const char* shown;
  };
  // The readout is y minus 3, with ties going to the even neighbour: 3.5 gives 0.5 and shows 0m,
  // 4.5 gives 1.5 and shows 2m, 1.5 gives -1.5 and shows -2m. For 2.5 the result is -0.5, which
  // must show as 0m without a minus sign.
  for (Case c : {Case{3.5f, "0m"}, Case{4.5f, "2m"}, Case{2.0f, "-1m"}, Case{2.5f, "0m"}, Case{1.5f, "-2m"},
                 Case{3.0f, "0m"}, Case{103.4f, "100m"}, Case{5.6f, "3m"}})
    EXPECT_EQ(metersReadout(c.y), c.shown) << c.y;
}

TEST_F(Levels, FallingPlatformFinishesTwoSecondsAfterItsFirstStepBelowThree) {
  Main& m = build();
  m.lvl = 0;
  GameObject& platform = scene->create("Platform");
  platform.setPosition(Vec3(0, 4.5f, 0));
  auto& fp = platform.add<fallingplatform>();
  fp.mainscript = m;
  fp.meterstext = scene->create("Meters").add<UIText>();
  // The step is called by hand so that the text can be checked for an exact height: 4.5 - 3 = 1.5,
  // shown as 2m.
  fp.onPhysicsStep();
  EXPECT_EQ(fp.meterstext->text(), "2m");
  // Just under the limit of 3 the platform has ended, although -0.1 still rounds to 0m; the end
  // depends on the height and not on the rounded text.
  platform.setPosition(Vec3(0, 2.9f, 0));
  fp.onPhysicsStep();
  EXPECT_TRUE(fp.hasEnded());
  EXPECT_EQ(fp.meterstext->text(), "0m");
  platform.setPosition(Vec3(0, -1.0f, 0));
  fp.onPhysicsStep();  // keeps reading out after the finish
  EXPECT_EQ(fp.meterstext->text(), "-4m");
  // The wait is bracketed from both sides: 1.95 s is too early, 2.05 s is enough. The later 3 s
  // would expose a second finish, which would store lvl 2.
  advance(1.95);
  EXPECT_EQ(store->getInt("lvl"), 0);
  advance(0.1);
  EXPECT_EQ(store->getInt("lvl"), 1);
  advance(3.0);
  EXPECT_EQ(store->getInt("lvl"), 1) << "the platform finishes once";
}

// --- Island gates ---

class Gates : public World {
 protected:
  // Call this before start(): the price label is checked after it, and a gate already unlocked in
  // the store is taken away by then.
  nextisland& gate(int32_t id, int32_t cost) {
    GameObject& g = scene->create("Gate" + std::to_string(id));
    g.add<BoxCollider>().isTrigger = true;
    auto& n = g.add<nextisland>();
    n.levelid = id;
    n.levelcost = cost;
    n.selfcost = child(g, "Price").add<TextMesh>();
    return n;
  }
  GameObject& robberPart(int layer) {
    GameObject& o = scene->create("Part");
    o.setLayer(layer);
    o.add<BoxCollider>();
    return o;
  }
};

TEST_F(Gates, LabelAndOfferTexts) {
  fresh();
  Main& m = makeMain(houses(1));
  auto& g = gate(1, 250);
  GameObject& player = robberPart(11);
  start();
  EXPECT_EQ(g.selfcost->text(), "250$");
  // The wrong layer goes first, while the menu has never been opened; after a valid entry the
  // check would prove nothing.
  g.onZoneEntered(*robberPart(12).get<Collider>());
  EXPECT_FALSE(m.housemenuscale->go) << "only layer 11 opens the offer";
  g.onZoneEntered(*player.get<Collider>());
  EXPECT_TRUE(m.housemenuscale->go);
  EXPECT_EQ(text(m.buyhousetext), "Unlock next island for 250$?");
  EXPECT_EQ(m.reservedStopIsland(), &g.object());
}

TEST_F(Gates, UnlockedGateIsGoneFromTheStart) {
  // A stored value of exactly 1 means unlocked. The 2 for gate 5 shows that another nonzero value
  // leaves the gate standing.
  store->setInt("islands4", 1);
  store->setInt("islands5", 2);
  fresh();
  makeMain(houses(1));
  auto& open = gate(4, 100);
  auto& closed = gate(5, 100);
  start();
  EXPECT_FALSE(open.object().activeSelf());
  EXPECT_TRUE(closed.object().activeSelf());
}

TEST_F(Gates, SecondGateCannotReplaceTheOfferOnShow) {
  fresh();
  Main& m = makeMain(houses(1));
  auto& a = gate(1, 100);
  auto& b = gate(2, 900);
  start();
  m.OpenNexIslandMenu(a.object());
  // The second call comes while the first offer is still open and must change neither the reserved
  // gate nor the price shown, or the player would pay 900 after reading 100.
  m.OpenNexIslandMenu(b.object());
  EXPECT_EQ(m.reservedStopIsland(), &a.object());
  EXPECT_EQ(text(m.buyhousetext), "Unlock next island for 100$?");
}

TEST_F(Gates, GateUnlockedInTheStoreButStandingIsRecordedWithoutAnOffer) {
  fresh();
  Main& m = makeMain(houses(1));
  auto& g = gate(3, 100);
  start();
  // The key is written after start(), so the gate missed the check that would have hidden it. The
  // menu call then finds it unlocked: it reserves the gate but opens no offer.
  store->setInt("islands3", 1);
  m.OpenNexIslandMenu(g.object());
  EXPECT_EQ(m.reservedStopIsland(), &g.object());
  EXPECT_FALSE(m.housemenuscale->go);
}

TEST_F(Gates, PurchaseOneDollarShortAndExactPrice) {
  struct Case {
    int32_t money;
    bool bought;
    int32_t after;
  };
  // The price is 250, so 249 buys nothing, 250 leaves 0 and 1000 leaves 750.
  for (Case c : {Case{249, false, 249}, Case{250, true, 0}, Case{1000, true, 750}}) {
    SCOPED_TRACE(c.money);
    // Without this, islands7 from the purchase in the second case would hide the gate at the start
    // of the third.
    store->deleteAll();
    store->setInt("money", c.money);
    fresh();
    Main& m = makeMain(houses(1));
    auto& g = gate(7, 250);
    start();
    m.OpenNexIslandMenu(g.object());
    ASSERT_TRUE(m.housemenuscale->go);
    m.UnlockIsland();
    // The menu closes and the reservation is dropped whether or not the purchase went through, so
    // a refused offer does not block the next one.
    EXPECT_FALSE(m.housemenuscale->go);
    EXPECT_EQ(m.reservedStopIsland(), nullptr);
    EXPECT_EQ(store->getInt("money"), c.after);
    EXPECT_EQ(store->getInt("islands7"), c.bought ? 1 : 0);
    EXPECT_EQ(g.object().activeSelf(), !c.bought);
    EXPECT_EQ(text(m.moneytext), std::to_string(c.bought ? c.after : c.money) + "$");
  }
}

TEST_F(Gates, UnlockWithNothingOnOfferBuysNothing) {
  store->setInt("money", 500);
  fresh();
  Main& m = makeMain(houses(1));
  start();
  // Both menu controls are called with no gate or house on offer, and the balance must stay as it
  // was.
  m.UnlockIsland();
  m.CloseBuy();
  EXPECT_EQ(store->getInt("money"), 500);
}

// --- Renewal ---

TEST_F(World, RenewalErasesKeepsTheBalanceInReserveAndAsksForTheReload) {
  std::filesystem::path file = dir / "island.json";
  { std::ofstream(file) << R"({"name": "island", "objects": []})"; }
  // The braces around the stream above close it, so the scene file is complete on disk before the
  // manager loads it.
  SceneManager manager(services, {file});
  store->setInt("money", 640);
  store->setInt("house3", 1);
  store->setInt("islands1", 1);
  store->setInt("GDPR", 1);
  fresh();
  makeMain(houses(1));
  start();
  RENEWKOSTIL::main->CompleteRenew();
  // The balance of 640 moves to the reserve before the other keys are erased; in the opposite
  // order there would be nothing left to keep.
  EXPECT_EQ(RENEWKOSTIL::main->reservedMoney(), 640);
  EXPECT_EQ(store->getInt("renew"), 1);
  EXPECT_EQ(store->getInt("RESmoney"), 640);
  for (const char* gone : {"money", "lvl", "house3", "islands1", "GDPR"}) EXPECT_FALSE(store->hasKey(gone)) << gone;
  // CompleteRenew only asks for the reload. It takes place here, outside the running scene's own
  // code, and ends on scene 0.
  EXPECT_TRUE(manager.performPending());
  EXPECT_EQ(manager.currentIndex(), 0);
}

TEST_F(World, RenewalKeepsReserveThatWasNotYetTurnedIn) {
  store->setInt("money", 300);
  store->setInt("RESmoney", 200);
  fresh();
  makeMain(houses(1));
  start();
  RENEWKOSTIL::main->CompleteRenew();
  // The renewal adds to the reserve and does not overwrite it: 200 left over plus 300 in hand
  // makes 500.
  EXPECT_EQ(store->getInt("RESmoney"), 500);
}

TEST_F(World, RenewedWorldPaintsTheFourSetsAndTheWater) {
  for (bool renewed : {false, true}) {
    SCOPED_TRACE(renewed);
    store->deleteAll();
    if (renewed) store->setInt("renew", 1);
    fresh();
    makeMain(houses(1));
    start();
    RENEWKOSTIL& r = *RENEWKOSTIL::main;
    MaterialRef original = Material::make("Original");
    // The two lists run in parallel: the renderers in sets[i] must end up with the material in
    // mats[i], so keep their order the same.
    std::vector<std::vector<Ref<MeshRenderer>>*> sets = {&r.colorone, &r.colortwo, &r.colorthree, &r.colorfour};
    std::vector<MaterialRef*> mats = {&r.one, &r.two, &r.three, &r.four};
    for (size_t i = 0; i < 4; ++i) {
      *mats[i] = Material::make("Renewed" + std::to_string(i));
      for (int k = 0; k < 2; ++k) {
        auto& mr = scene->create("R").add<MeshRenderer>();
        mr.setMaterial(original);
        sets[i]->emplace_back(mr);
      }
    }
    r.watermat = Material::make("Water2");
    r.water = scene->create("Water").add<MeshRenderer>();
    r.water->setMaterial(original);
    // The renderers were added after start(), so onStart is called again by hand to paint them.
    // Without the renew key it must leave the original material on all of them.
    r.onStart();
    for (size_t i = 0; i < 4; ++i)
      for (auto& mr : *sets[i]) EXPECT_EQ(mr->material(), renewed ? *mats[i] : original);
    EXPECT_EQ(r.water->material(), renewed ? r.watermat : original);
  }
}

}  // namespace heist::test
