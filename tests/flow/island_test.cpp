// The shipped island: its content is what the rounds expect, and whole rounds play on it (deliveries
// made by hand here; the autoplay's walking needs the robber's rig and physics).
#include "flow/world_fixture.h"
#include "houses/popupclick.h"
#include "houses/tradehouse.h"
#include "platform/scene/scene_file.h"
#include "police/ALARM.h"
#include "police/CCTV.h"

namespace heist::test {

static const std::filesystem::path kContent = std::filesystem::path(HEIST_SOURCE_DIR) / "content";

class Island : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    manager = std::make_unique<SceneManager>(services, SceneManager::readSceneList(kContent / "scenes.json"));
  }
  Scene& current() { return *manager->current(); }
  Main& main() { return *Main::main; }
  // A frame as the loop runs it, including a reload asked for during it.
  void frames(double seconds) {
    const double dt = 1.0 / 60.0;
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      time.time += dt;
      time.realTime += dt;
      Scene& s = current();
      s.runStarts();
      s.runFrameHooks();
      s.scheduler().runDue();
      s.flushDestroyed();
      manager->performPending();
    }
  }
  void deliverAll() {
    std::vector<Ref<GameObject>> items = main().levelStealItems;
    for (auto& item : items) main().onZoneEntered(*item->get<Collider>());
  }
  std::unique_ptr<SceneManager> manager;
};

TEST_F(Island, ContentHasWhatTheRoundsExpect) {
  manager->load(0);
  Main& m = main();
  ASSERT_EQ(m.houses.size(), 20u);
  int32_t lastCost = -1, lastTimer = -1;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    GameObject& h = *m.houses[i];
    HousePrefab& p = *h.get<HousePrefab>();
    EXPECT_EQ(p.houseid, i);
    EXPECT_GT(p.housecost, lastCost);
    EXPECT_GE(p.policeTimer, lastTimer);
    if (i < 3) EXPECT_EQ(p.policeTimer, 0) << "the first houses have no countdown";
    lastCost = p.housecost;
    lastTimer = p.policeTimer;
    GameObject* spawn = h.findChild("PlayerSpawn");
    ASSERT_NE(spawn, nullptr);
    ASSERT_NE(h.findChild("PLAYEREXIT"), nullptr);
    ASSERT_TRUE(p.types);
    EXPECT_GE(p.types->childCount(), 1u);
    EXPECT_LE(p.types->childCount(), 4u);
    for (GameObject* item : p.types->children()) {
      EXPECT_EQ(item->tag(), i == 0 ? "Object1" : "Untagged") << "only the loot of the house in play is grabbable";
      float d = glm::distance(item->position(), spawn->position());
      EXPECT_GT(d, 1.0f);
      EXPECT_LT(d, 5.0f) << "loot a few units from the spawn point";
    }
    for (const Ref<GameObject>* look : {&p.showcase, &p.playable, &p.done}) EXPECT_GE((*look)->childCount(), 2u);
    bool prompt = false;
    for (popupclick* c : current().findAll<popupclick>())
      prompt = prompt || c->object().parent()->parent()->parent() == &h;
    EXPECT_TRUE(prompt) << "the tap target lies three levels below the house";
  }
  EXPECT_GE(current().findAll<nextisland>().size(), 2u);
  EXPECT_FALSE(current().findAll<ALARM>().empty());
  EXPECT_FALSE(current().findAll<CCTV>().empty());
  EXPECT_EQ(current().findAll<tradehouse>().size(), 1u);
  EXPECT_GE(m.levels.size(), 3u);
  EXPECT_EQ(m.lvltexts.size(), m.levels.size());
  ASSERT_TRUE(RENEWKOSTIL::main);
  EXPECT_FALSE(RENEWKOSTIL::main->colorone.empty());
  EXPECT_EQ(m.reservedHouse(), m.houses[0].get());
}

TEST_F(Island, FiveClearsInOrderThenALossReplaysTheSameHouseWithTheBalanceUnchanged) {
  manager->load(0);
  int32_t expected = 0;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(main().reservedHouse(), main().houses[i].get());
    expected += main().houses[i]->get<HousePrefab>()->housecost;
    deliverAll();
    frames(2.1);
    EXPECT_EQ(store->getInt("lvl"), i + 1);
    EXPECT_EQ(store->getInt("money"), expected);
    EXPECT_EQ(text(main().moneytext), std::to_string(expected) + "$");
    main().NewContinueButton();
  }
  // House 5 has a countdown; the robber stands still.
  int32_t timer = main().houses[5]->get<HousePrefab>()->policeTimer;
  ASSERT_GT(timer, 0);
  frames(timer - 1 + 0.1);
  EXPECT_TRUE(main().loose);
  frames(3.1);
  main().RestartGame();
  int loads = manager->loads();
  frames(1.0 / 60.0);
  EXPECT_EQ(manager->loads(), loads + 1);
  EXPECT_FALSE(main().loose);
  EXPECT_EQ(main().reservedHouse(), main().houses[5].get());
  EXPECT_EQ(store->getInt("money"), expected);
  EXPECT_TRUE(main().houses[4]->get<HousePrefab>()->done->activeSelf());
}

TEST_F(Island, TwentyClearsRenewTheWorldAndTheTradeHousePaysTheOldBalanceOut) {
  manager->load(0);
  int32_t balance = 0;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(main().reservedHouse(), main().houses[i].get());
    balance += main().houses[i]->get<HousePrefab>()->housecost;
    policeMenu::main->StopTimer();  // no waiting for the police in this test
    deliverAll();
    frames(2.1);
    if (i < 19) main().NewContinueButton();
  }
  // The twentieth clear renewed the world and the scene reloaded.
  EXPECT_EQ(store->getInt("renew"), 1);
  EXPECT_EQ(store->getInt("lvl"), 0);
  EXPECT_EQ(store->getInt("money"), 0);
  EXPECT_EQ(main().playerReservedMoney, balance);
  EXPECT_EQ(main().reservedHouse(), main().houses[0].get());
  for (auto& h : main().houses) EXPECT_FALSE(h->get<HousePrefab>()->done->activeSelf());
  EXPECT_EQ(RENEWKOSTIL::main->colorone[0]->material()->name, "wall_blue");
  tradehouse& trade = *current().findFirst<tradehouse>();
  frames(1.1);
  ASSERT_TRUE(trade.offering());
  GameObject& body = *current().findPath("Robber/Body");  // the robber's torso: layer 11
  ASSERT_EQ(body.layer(), 11);
  Collider* part = body.get<Collider>();
  trade.onZoneEntered(part ? *part : body.add<BoxCollider>());
  frames(2.1);
  EXPECT_EQ(store->getInt("money"), balance);
  EXPECT_EQ(store->getInt("RESmoney"), 0);
  EXPECT_EQ(text(main().moneytext), std::to_string(balance) + "$");
}

}  // namespace heist::test
