// Main at start, the round start, the spawn at the last exit and car mode.
#include "flow/world_fixture.h"

namespace heist::test {

// Drives Main through the start of a round on a small island built in code, then checks the store,
// the labels and the scene. The tests share one order: fresh() opens an empty scene, makeMain()
// fills it, start() brings it to life, and Main's methods are called after that. Keys the start
// has to see go into the store before start(). The store outlives the scene, so rebuilding the
// island keeps the saved values.
struct StartCase {
  const char* name;
  std::vector<std::pair<const char*, int32_t>> saved;  // the store before the start
  // True where `saved` lacks the key, so the start must write it as 0. False only skips that
  // check; houseInPlay and counter still cover the value.
  bool lvlWritten, moneyWritten;
  // Both the expected lvl and an index into Main's houses. With six houses the highest valid one
  // is 5, which the "lvl5" case uses.
  int32_t houseInPlay;
  const char* counter;
  int32_t reserved;
};

class StartKeys : public World, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartKeys, WritesOnlyWhatIsAbsentAndStartsTheSavedHouse) {
  const StartCase& c = GetParam();
  for (auto& [k, v] : c.saved) store->setInt(k, v);
  fresh();
  Main& m = makeMain(houses(6));
  start();
  EXPECT_TRUE(store->hasKey("lvl"));
  EXPECT_TRUE(store->hasKey("money"));
  EXPECT_EQ(store->hasKey("RESmoney"),
            !c.saved.empty() &&
                std::any_of(c.saved.begin(), c.saved.end(), [](auto& p) { return std::string(p.first) == "RESmoney"; }))
      << "RESmoney is never written at start";
  if (c.lvlWritten) {
    EXPECT_EQ(store->getInt("lvl"), 0);
  }
  if (c.moneyWritten) {
    EXPECT_EQ(store->getInt("money"), 0);
  }
  EXPECT_EQ(m.reservedHouse(), m.houses[c.houseInPlay].get());
  EXPECT_EQ(m.lvl, c.houseInPlay);
  EXPECT_EQ(text(m.moneytext), c.counter);
  EXPECT_EQ(m.playerReservedMoney, c.reserved);
  // One item, because houses() gives each house a single piece of loot.
  EXPECT_EQ(m.levelStealItems.size(), 1u);
  EXPECT_TRUE(house(m, c.houseInPlay).playable->activeSelf());
}

// The name in each case becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Saves, StartKeys,
    ::testing::Values(StartCase{"empty", {}, true, true, 0, "0$", 0},
                      StartCase{"lvlOnly", {{"lvl", 2}}, false, true, 2, "0$", 0},
                      StartCase{"lvl5", {{"lvl", 5}, {"money", -40}}, false, false, 5, "-40$", 0},
                      StartCase{"reserve", {{"RESmoney", 150}, {"money", 7}}, true, false, 0, "7$", 150}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(World, ChangeMoneyShowsTheStoreNotTheStartCopy) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  store->setInt("money", 1234);
  m.ChangeMoney();
  // Still 0 from the empty store at start: the label follows the store, while this copy is not
  // refreshed.
  EXPECT_EQ(m.playermoney, 0);
  EXPECT_EQ(text(m.moneytext), "1234$");
}

TEST_F(World, SavedLevelBeyondTheIslandIsReportedAndStartsNoRound) {
  store->setInt("lvl", 37);
  store->setInt("money", 5);
  fresh();
  Main& m = makeMain(houses(3));
  start();
  EXPECT_EQ(m.reservedHouse(), nullptr);
  EXPECT_TRUE(m.levelStealItems.empty());
  EXPECT_EQ(store->getInt("lvl"), 37) << "the save is left as it is";
  EXPECT_EQ(text(m.moneytext), "5$");
  // A house can still be bought at its prompt.
  m.BuyHouse(*m.houses[1]);
  EXPECT_EQ(m.reservedHouse(), m.houses[1].get());
}

TEST_F(World, RoundStartPlacesZoneAndRobberAtSpawnAndDropsTheLeftHouseLoot) {
  fresh();
  Main& m = makeMain(houses(3));
  start();
  ASSERT_EQ(m.levelStealItems.size(), 1u);
  // Taken before the purchase, because BuyHouse replaces the list and the old item could not be
  // reached through it afterwards.
  Ref<GameObject> leftover = m.levelStealItems[0];
  // Menu and car mode are switched on first, so that the checks for "off" below prove BuyHouse
  // resets them.
  m.housemenuscale->On();
  m.SetInCar(true);
  m.BuyHouse(*m.houses[2]);
  // House 2 stands at x = 80 and its spawn 2 further along z, so both zone and robber belong at
  // (80, 0, 2).
  Vec3 spawn = m.houses[2]->findChild("PlayerSpawn")->position();
  EXPECT_EQ(m.object().position(), spawn);
  EXPECT_EQ(m.playerrig->position(), spawn);
  // The first house's item could only be delivered where the zone no longer is: it would hold the round
  // open for ever. It leaves the list and no hand may take it; the new house's items are listed once.
  EXPECT_EQ(m.levelStealItems.size(), house(m, 2).types->childCount());
  for (const Ref<GameObject>& item : m.levelStealItems) EXPECT_EQ(item->tag(), "Object1");
  // This loot has no ObjectsInfo, so the hand rules go by the tag alone.
  EXPECT_EQ(leftover->tag(), "Untagged");
  m.BuyHouse(*m.houses[2]);
  EXPECT_EQ(m.levelStealItems.size(), house(m, 2).types->childCount()) << "a house started twice lists its items once";
  EXPECT_FALSE(m.housemenuscale->go);
  EXPECT_FALSE(m.selfcar->activeSelf());
  EXPECT_FALSE(m.camerasc->incar);
  EXPECT_FALSE(m.playerscript->incar);
  EXPECT_FALSE(house(m, 2).showcase->activeSelf());
  EXPECT_FALSE(house(m, 2).fences->activeSelf());
  EXPECT_TRUE(house(m, 2).playable->activeSelf());
}

TEST_F(World, BuyHouseKeepsTheBrickMaterialNewLevelChangerDrawsOne) {
  fresh();
  Main& m = makeMain(houses(2));
  start();
  // Not one of the three bricks in Main's list, so whichever one is drawn must differ from it.
  MaterialRef marker = Material::make("Marker");
  m.randombrikmat = marker;
  m.BuyHouse(*m.houses[1]);
  EXPECT_EQ(m.randombrikmat, marker);
  m.NewLevelChanger(*m.houses[1]);
  EXPECT_NE(m.randombrikmat, marker);
  EXPECT_TRUE(std::find(m.randombrickmaterials.begin(), m.randombrickmaterials.end(), m.randombrikmat) !=
              m.randombrickmaterials.end());
}

TEST_F(World, HouseWithoutCountdownStartsNone_WithCountdownStartsIt) {
  fresh();
  Main& m = makeMain(houses(3, 1));  // house 0 has none; houses 1 and 2 have 21 and 22
  start();
  EXPECT_FALSE(policeMenu::main->on);
  m.BuyHouse(*m.houses[1]);
  EXPECT_TRUE(policeMenu::main->on);
  // House 1 has 21, yet the panel reads 20 with no frame run: the first unit is already off when
  // BuyHouse returns.
  EXPECT_EQ(policeMenu::main->timerValue(), 20);
}

TEST_F(World, SetSpawnMovesOnlyForIdsFromTwo) {
  struct Case {
    int32_t saved;
    bool moves;
  };
  // 0 and 1 are below the limit, 2 is the first id that moves the robber, and 99 matches none of
  // the four houses.
  for (Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{99, false}}) {
    SCOPED_TRACE(c.saved);
    store->setInt("lasthouseid", c.saved);
    fresh();
    Main& m = makeMain(houses(4));
    start();
    // Read after start(), so that any placing done by the start is not mistaken for SetSpawn's.
    Vec3 before = m.playerrig->position();
    m.SetSpawn();
    if (c.moves) {
      EXPECT_EQ(m.playerrig->position(), m.houses[2]->findChild("PLAYEREXIT")->position());
    } else
      EXPECT_EQ(m.playerrig->position(), before);
  }
}

TEST_F(World, CarModeOnThenOffRestoresWalking) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  m.SetInCar(true);
  EXPECT_TRUE(m.selfcar->activeSelf());
  EXPECT_TRUE(m.camerasc->incar);
  EXPECT_TRUE(m.playerscript->incar);
  m.SetInCar(false);
  EXPECT_FALSE(m.selfcar->activeSelf());
  EXPECT_FALSE(m.camerasc->incar);
  EXPECT_FALSE(m.playerscript->incar);
}

TEST_F(World, DeleteSaveErasesEveryKey) {
  fresh();
  Main& m = makeMain(houses(1));
  start();
  // The island has only house 0, so this key shows that erasing is not limited to houses in the
  // scene.
  store->setInt("house3", 1);
  m.DeleteSave();
  EXPECT_FALSE(store->hasKey("lvl"));
  EXPECT_FALSE(store->hasKey("house3"));
}

}  // namespace heist::test
