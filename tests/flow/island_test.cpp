// The shipped island's content: what the rounds expect of it, and what a player can reach and bump into.
// Rounds played on it through input and physics are in tests/playthrough.
#include "flow/world_fixture.h"
#include "houses/housetrigger.h"
#include "houses/popupclick.h"
#include "houses/tradehouse.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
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
    if (i < 3) {
      EXPECT_EQ(p.policeTimer, 0) << "the first houses have no countdown";
    }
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

// Solid where visible and visible where solid: every wall, fence, bar, post, building, rail and piece of
// ground that is drawn stops the robber with a collider of the same size, and every volume the robber's
// listening parts must enter reaches from below its torso (layer 11, 2.55 to 3.75 up) to above its head
// (layer 12, 3.8 to 4.55 up) over the ground it stands on.
TEST_F(Island, WhatIsDrawnIsSolidAndTheRobbersVolumesReachItsTorsoAndHead) {
  manager->load(0);
  int solid = 0, volumes = 0;
  for (const auto& owned : current().objects()) {
    GameObject* o = owned.get();
    if (o->destroyed()) continue;  // hidden looks too: their walls stop the robber once shown
    const std::string& n = o->name();
    for (const char* kind : {"Wall", "Fence", "Bar", "Post", "Building", "Rail", "Island", "Bridge"}) {
      if (n.rfind(kind, 0) != 0) continue;
      SCOPED_TRACE(o->path());
      MeshRenderer* look = o->get<MeshRenderer>();
      BoxCollider* box = o->get<BoxCollider>();
      ASSERT_NE(look, nullptr) << "drawn";
      ASSERT_NE(box, nullptr) << "solid";
      EXPECT_FALSE(box->isTrigger);
      EXPECT_EQ(box->size, look->size);
      ++solid;
    }
    bool listens =
        o->get<housetrigger>() || o->get<nextisland>() || o->get<tradehouse>() || o->get<ALARM>() || o->get<CCTV>();
    if (!listens) continue;
    SCOPED_TRACE(o->path());
    BoxCollider* box = o->get<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    float centre = o->position().y + box->center.y;
    EXPECT_LE(centre - box->size.y / 2.0f, 2.5f);
    EXPECT_GE(centre + box->size.y / 2.0f, 4.6f);
    ++volumes;
  }
  EXPECT_GT(solid, 20 * 8);
  EXPECT_EQ(volumes, 20 + 2 + 1 + 2) << "an approach per house, two gates, the trade house, an alarm and a camera";
}

}  // namespace heist::test
