// Delivering loot, the two clears, the ad spacing, the continue control, and the loss.
#include "flow/world_fixture.h"

namespace heist::test {

TEST_F(World, UnlistedObjectsEnteringTheZoneChangeNothing) {
  fresh();
  Main& m = makeMain(houses(2));
  GameObject& brick = scene->create("Brick");
  brick.add<BoxCollider>();
  start();
  // This item carries the same Object1 tag as the loot in play, but it is not in levelStealItems.
  // The list, not the tag, decides what counts as a delivery.
  GameObject* otherHouseLoot = house(m, 1).types->child(0);
  m.onZoneEntered(*brick.get<Collider>());
  m.onZoneEntered(*otherHouseLoot->get<Collider>());
  EXPECT_EQ(m.levelStealItems.size(), 1u);
  EXPECT_EQ(brick.tag(), "Untagged");
  EXPECT_EQ(otherHouseLoot->tag(), "Object1");
  EXPECT_FALSE(m.isInvoking("NewHouseClear"));
}

TEST_F(World, DeliveryTakesTheItemOutOfPlayAndTheLastOneClearsTwoSecondsLater) {
  fresh();
  std::vector<HouseSpec> plan = houses(1);
  // Two items are needed to tell an ordinary delivery from the last one, and the timer of 30 gives
  // the round a countdown that can be seen to stop.
  plan[0].loot = 2;
  plan[0].timer = 30;
  Main& m = makeMain(plan);
  start();
  // If the countdown were not running here, the later check that it stops would pass for nothing.
  ASSERT_TRUE(policeMenu::main->on);
  GameObject& first = *m.levelStealItems[0];
  // Both hands are marked as holding something, so the delivery has to clear the two flags
  // whichever hand brought the item.
  m.leftHandController->hasJoint = true;
  m.rightHandController->hasJoint = true;
  m.onZoneEntered(*first.get<Collider>());
  EXPECT_EQ(first.tag(), "Untagged");
  EXPECT_EQ(first.layer(), 13);
  EXPECT_TRUE(first.get<RigidBody>()->isKinematic);
  EXPECT_FALSE(m.leftHandController->hasJoint);
  EXPECT_FALSE(m.rightHandController->hasJoint);
  EXPECT_EQ(m.levelStealItems.size(), 1u);
  EXPECT_TRUE(policeMenu::main->on) << "only the last item stops the countdown";
  EXPECT_EQ(scene->find("Sparkle") != nullptr, true);
  // The same item again is no longer listed.
  m.onZoneEntered(*first.get<Collider>());
  EXPECT_EQ(m.levelStealItems.size(), 1u);

  // The last delivery stops the countdown and triggers the money animation at once. The save and
  // the panel wait two seconds: nothing is stored after 1.95 s, and everything is there after 2.05
  // s.
  m.onZoneEntered(*m.levelStealItems[0]->get<Collider>());
  EXPECT_TRUE(m.levelStealItems.empty());
  EXPECT_FALSE(policeMenu::main->on);
  EXPECT_TRUE(m.moneyincomeanim->isTriggerSet("go"));
  advance(1.95);
  EXPECT_EQ(store->getInt("lvl"), 0);
  advance(0.1);
  EXPECT_EQ(store->getInt("lvl"), 1);
  EXPECT_EQ(store->getInt("money"), 100);
  EXPECT_EQ(m.finishPanelAnim->currentClip(), "FinishOpen");
}

TEST_F(World, ItemShrinksTowardTheZoneCentreAndIsDestroyed) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  Ref<GameObject> item = m.levelStealItems[0];
  Vec3 centre = m.object().position();
  float before = glm::distance(item->position(), centre);
  m.onZoneEntered(*item->get<Collider>());  // the first step runs at once
  EXPECT_NEAR(glm::distance(item->position(), centre), before - 0.2f, 1e-4);
  EXPECT_NEAR(item->localScale().x, 0.95f, 1e-6);
  // The count starts at 1 for the step that already ran inside onZoneEntered, and the loop adds
  // one for each frame the item survives. The limit of 200 ends the loop should the item never be
  // destroyed.
  int steps = 1;
  while (item.live() && steps < 200) {
    advance(1.0 / 60.0);
    if (item.live()) ++steps;
  }
  EXPECT_FALSE(item.live());
  EXPECT_EQ(steps, 59) << "0.95^59 < 0.05 < 0.95^58";
}

TEST_F(World, TinyItemIsDestroyedAtTheFirstStep) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  Ref<GameObject> item = m.levelStealItems[0];
  // The item starts at the size where shrinking ends, so the step run inside onZoneEntered
  // destroys it with no frame in between.
  item->setLocalScale(Vec3(0.05f));
  m.onZoneEntered(*item->get<Collider>());
  EXPECT_TRUE(item->destroyed());
}

TEST_F(World, DelayedClearOfAControllerThatIsGoneDoesNothing) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  deliverAll(m);
  // The clear is already scheduled when its controller is destroyed. Three seconds carry the clock
  // past the moment it was due, and neither progress nor money may be saved.
  scene->destroy(m.object());
  advance(3.0);
  EXPECT_EQ(store->getInt("lvl"), 0);
  EXPECT_EQ(store->getInt("money"), 0);
}

// --- The two clears ---

struct ClearCase {
  const char* name;
  // Chooses between the two ways to clear a house, which differ in look, in where the player ends
  // up and in when they renew.
  bool viaHouseClear;
  // The lvl saved before the scene is built; the clear itself raises it by one.
  int32_t lvlBefore;
  int32_t houseIndex;
  bool renews;
};

class Clears : public World, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(Clears, SaveRewardLookAndRenewal) {
  const ClearCase& c = GetParam();
  // The store has to be filled before the scene is built and started, so that the round begins
  // from this progress.
  store->setInt("lvl", c.lvlBefore);
  store->setInt("money", 1000);
  fresh();
  Main& m = makeMain(houses(20, 5));
  start();
  // Puts the chosen house in play whatever house the saved lvl would have led to.
  m.BuyHouse(*m.houses[c.houseIndex]);
  HousePrefab& h = house(m, c.houseIndex);
  if (c.viaHouseClear) {
    ASSERT_EQ(policeMenu::main->on, h.policeTimer > 0);
    m.HouseClear();
  } else {
    m.NewHouseClear();
  }
  // Only HouseClear stops the countdown: for NewHouseClear the last delivery already did.
  EXPECT_EQ(policeMenu::main->on, !c.viaHouseClear && h.policeTimer > 0);
  // The number in memory goes up even when the renewal erases the saved one, so this check holds
  // for both outcomes.
  EXPECT_EQ(m.lvl, c.lvlBefore + 1);
  if (c.renews) {
    EXPECT_EQ(store->getInt("renew"), 1);
    EXPECT_FALSE(store->hasKey("lvl"));
    // The reward is paid before the balance is moved, so it is part of the reserve.
    EXPECT_EQ(store->getInt("RESmoney"), 1000 + h.housecost) << "the balance waits at the trade house";
    // A renewal has erased the keys that the remaining checks read.
    return;
  }
  EXPECT_FALSE(store->hasKey("renew"));
  EXPECT_EQ(store->getInt("lvl"), c.lvlBefore + 1);
  EXPECT_EQ(store->getInt("lasthouseid"), h.houseid);
  EXPECT_EQ(store->getInt("house" + std::to_string(h.houseid)), 1);
  EXPECT_EQ(store->getInt("money"), 1000 + h.housecost);
  EXPECT_EQ(text(m.moneytext), std::to_string(1000 + h.housecost) + "$");
  if (c.viaHouseClear) {
    // HouseClear shows the house robbed at once and puts the player at the exit, in the car, with
    // no finish panel. NewHouseClear opens the panel and leaves the look to NewContinueButton.
    EXPECT_TRUE(h.done->activeSelf());
    EXPECT_FALSE(h.playable->activeSelf());
    EXPECT_EQ(m.playerrig->position(), m.houses[c.houseIndex]->findChild("PLAYEREXIT")->position());
    EXPECT_TRUE(m.playerscript->incar);
    EXPECT_TRUE(m.finishPanelAnim->plays() == 0);
  } else {
    EXPECT_TRUE(h.playable->activeSelf()) << "robbed only at the continue control";
    EXPECT_FALSE(h.done->activeSelf());
    EXPECT_FALSE(m.playerscript->incar);
    EXPECT_EQ(m.finishPanelAnim->currentClip(), "FinishOpen");
  }
}

// The two clears renew at different numbers: NewHouseClear when the new lvl is 20, HouseClear when
// it is 19. From 18, therefore, the first merely saves 19 while the second renews; from 19 it is
// the other way round.
INSTANTIATE_TEST_SUITE_P(Both, Clears,
                         ::testing::Values(ClearCase{"NewHouseClearFirst", false, 0, 0, false},
                                           ClearCase{"NewHouseClearTo19", false, 18, 18, false},
                                           ClearCase{"NewHouseClearTo20Renews", false, 19, 19, true},
                                           ClearCase{"HouseClearStopsCountdown", true, 6, 6, false},
                                           ClearCase{"HouseClearTo19Renews", true, 18, 18, true},
                                           ClearCase{"HouseClearTo20DoesNotRenew", true, 19, 19, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Ad spacing ---

struct AdCase {
  const char* name;
  bool ready;
  // The time since the round started, in microseconds so that a case can lie just one millisecond
  // past the limit.
  std::chrono::microseconds since;
  bool shown;
};

class AdSpacing : public World, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AdSpacing, ShownOnlyWhenReadyAndStrictlyMoreThanThirtySeconds) {
  const AdCase& c = GetParam();
  // The clear makes this 6, well past the first clears that never show an ad, so readiness and
  // spacing alone decide.
  store->setInt("lvl", 5);
  fresh();
  Main& m = makeMain(houses(8));
  start();
  // The spacing is measured from the start of the round even when no ad has been shown yet. A
  // clear without an ad must leave this time alone, or the wait would begin again.
  WallTime started = m.lastAds();
  ads.ready = c.ready;
  clock.advance(c.since);
  m.NewHouseClear();
  EXPECT_EQ(ads.shown, c.shown ? 1 : 0);
  EXPECT_EQ(m.lastAds(), c.shown ? clock.now() : started);
}

// The limit is strict: exactly 30 s shows nothing, 30.001 s shows the ad. A long wait does not
// help when no ad is ready.
INSTANTIATE_TEST_SUITE_P(Gate, AdSpacing,
                         ::testing::Values(AdCase{"exactly30", true, std::chrono::seconds(30), false},
                                           AdCase{"just30point001", true, std::chrono::microseconds(30'001'000), true},
                                           AdCase{"notReady", false, std::chrono::seconds(300), false},
                                           AdCase{"early", true, std::chrono::seconds(5), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(World, FirstClearsNeverOfferAnInterstitial) {
  // NewHouseClear looks at the new lvl (more than 2), HouseClear at the houseid (more than 2).
  struct Case {
    bool viaHouseClear;
    int32_t lvlBefore, houseIndex;
    bool offered;
  };
  // The cases set the two numbers against each other. House 7 at new lvl 2 gets no ad from
  // NewHouseClear, but house 0 at new lvl 3 does; HouseClear refuses house 2 even at new lvl 10
  // and offers one for house 3 at new lvl 1.
  for (Case c : {Case{false, 0, 0, false}, Case{false, 1, 7, false}, Case{false, 2, 0, true}, Case{true, 9, 2, false},
                 Case{true, 0, 3, true}}) {
    SCOPED_TRACE(std::to_string(c.viaHouseClear) + " lvl " + std::to_string(c.lvlBefore) + " house " +
                 std::to_string(c.houseIndex));
    // Robbed houses and money saved by the previous case must not carry over.
    store->deleteAll();
    store->setInt("lvl", c.lvlBefore);
    fresh();
    Main& m = makeMain(houses(10));
    start();
    m.BuyHouse(*m.houses[c.houseIndex]);
    ads.ready = true;
    ads.shown = 0;
    // Five minutes rules out the ad spacing as a reason for a missing ad.
    clock.advance(std::chrono::minutes(5));
    if (c.viaHouseClear)
      m.HouseClear();
    else
      m.NewHouseClear();
    EXPECT_EQ(ads.shown, c.offered ? 1 : 0);
  }
}

TEST_F(World, HouseZeroShowsNoBannerOthersCreateItOnce) {
  fresh();
  Main& m = makeMain(houses(3));
  start();
  m.NewHouseClear();
  EXPECT_FALSE(m.bannerLoadedYet());
  // The banner depends on the house being cleared, so house 1 is put in play by hand before the
  // second clear.
  m.BuyHouse(*m.houses[1]);
  m.NewHouseClear();
  EXPECT_TRUE(m.bannerLoadedYet());
}

TEST_F(World, ContinueShowsTheClearedHouseRobbedAndStartsTheNext) {
  fresh();
  Main& m = makeMain(houses(3));
  start();
  deliverAll(m);
  advance(2.1);
  ASSERT_EQ(store->getInt("lvl"), 1);
  // One call does three things: it gives the cleared house its robbed look, closes the panel and
  // puts house 1 in play with its own loot list.
  m.NewContinueButton();
  EXPECT_TRUE(house(m, 0).done->activeSelf());
  EXPECT_FALSE(house(m, 0).playable->activeSelf());
  EXPECT_EQ(m.finishPanelAnim->currentClip(), "FinishClose");
  EXPECT_EQ(m.reservedHouse(), m.houses[1].get());
  EXPECT_TRUE(house(m, 1).playable->activeSelf());
  EXPECT_EQ(m.levelStealItems.size(), 1u);
}

TEST_F(World, BalanceSurvivesBeyondThe32BitRangeHeldAtItsEdge) {
  // The reward of 100 would make 2147483700, which is 53 more than a signed 32-bit number can
  // hold. The sum must stop at 2147483647 and not wrap to a negative balance.
  store->setInt("money", 2147483600);
  fresh();
  Main& m = makeMain(houses(1));
  start();
  m.NewHouseClear();
  EXPECT_EQ(store->getInt("money"), 2147483647);
}

// --- Losing ---

TEST_F(World, LossBlocksDropsThePoliceAndOpensThePanelThreeRealSecondsLater) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  // An unusual position shows that the police follow the rig: they appear at the same x and z, ten
  // units higher, at y 11.
  m.playerrig->setPosition(Vec3(3, 1, -2));
  m.LoseLevel();
  EXPECT_TRUE(m.loose);
  GameObject* police = nullptr;
  for (auto& o : scene->objects())
    if (o->name() == "PoliceGroup" && !o->isTemplate() && !o->destroyed()) police = o.get();
  ASSERT_NE(police, nullptr);
  EXPECT_TRUE(police->activeInHierarchy());
  EXPECT_EQ(police->position(), Vec3(3, 11, -2));
  // The wait follows real time, not the game's clock.
  advance(5.0, /*realToo=*/false);
  EXPECT_TRUE(m.losePanelAnim->plays() == 0);
  advance(2.95);
  EXPECT_TRUE(m.losePanelAnim->plays() == 0);
  advance(0.1);
  ASSERT_EQ(m.losePanelAnim->plays(), 1u);
  EXPECT_EQ(m.losePanelAnim->currentClip(), "FinishOpen");
  EXPECT_EQ(store->getInt("lvl"), 0);
}

TEST_F(World, LossWaitOfAControllerThatIsGoneDoesNothing) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  // The panel is fetched before the controller is destroyed, because m must not be used to reach
  // it afterwards.
  Ref<ClipPlayer> panel = m.losePanelAnim;
  m.LoseLevel();
  scene->destroy(m.object());
  advance(4.0);
  // The panel must outlive the controller, otherwise the test could not tell an unopened panel
  // from one that is gone.
  ASSERT_TRUE(panel.live());
  EXPECT_TRUE(panel->plays() == 0);
}

}  // namespace heist::test
