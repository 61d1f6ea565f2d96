// A scene's own name for a key: while the scene lives its reads and writes of the key go elsewhere, and
// the next scene sees the key as it was; a bad name is reported where it is written.
#include <nlohmann/json.hpp>

#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_time.h"
#include "store_fixture.h"

namespace heist::test {
namespace {

class KeyNames : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store = openStore();
    services.store = store.get();
    services.time = &time;
  }
  // Lets the scene go while the store is still open, then closes the store before the base class
  // tears down.
  void TearDown() override {
    manager.reset();
    store.reset();
    StoreTest::TearDown();
  }
  // Loads a scene with one object carrying the given components and makes the manager adopt it. An
  // empty array gives a scene that renames no key, which ends the renaming of the scene before.
  void go(nlohmann::json components) {
    nlohmann::json doc = {{"objects", {{{"name", "Progress"}, {"components", components}}}}};
    manager->adopt(loadScene(doc, "keys.json", services));
  }
  std::unique_ptr<SaveStore> store;
  GameTime time;
  Services services;
  std::unique_ptr<SceneManager> manager =
      std::make_unique<SceneManager>(services, std::vector<std::filesystem::path>{});
};

TEST_F(KeyNames, TheLevelsCounterNeverMovesTheIslandsAndSurvivesAReopen) {
  store->setInt("lvl", 7);  // the island: house 7 next
  store->setInt("money", 900);
  go({{{"type", "SaveKeyName"}, {"key", "lvl"}, {"storedAs", "levels.lvl"}}});
  // The stored 7 is hidden, not changed: the name now leads to "levels.lvl", which does not exist
  // yet.
  EXPECT_FALSE(store->hasKey("lvl")) << "the level sequence has no counter of its own yet";
  EXPECT_EQ(store->getInt("lvl"), 0);
  // Lands in "levels.lvl", as the two reads after the scene change show: 7 under "lvl" and 3 under
  // the longer name.
  store->setInt("lvl", 3);
  EXPECT_EQ(store->getInt("money"), 900) << "other keys are the island's own";
  go(nlohmann::json::array());  // back on the island
  EXPECT_EQ(store->getInt("lvl"), 7);
  EXPECT_EQ(store->getInt("levels.lvl"), 3);
  store.reset();
  manager.reset();
  store = openStore();
  // Services holds a plain pointer, so it has to be pointed at the reopened store before a scene
  // is loaded with it.
  services.store = store.get();
  manager = std::make_unique<SceneManager>(services, std::vector<std::filesystem::path>{});
  go({{{"type", "SaveKeyName"}, {"key", "lvl"}, {"storedAs", "levels.lvl"}}});
  EXPECT_EQ(store->getInt("lvl"), 3) << "the levels' counter was saved";
  store->deleteAll();
  EXPECT_FALSE(store->hasKey("lvl"));
}

TEST_F(KeyNames, BadNamesAreReportedWithTheirField) {
  struct Case {
    nlohmann::json fields;
    const char* field;
  };
  // In turn: an empty key, a missing storedAs, and a storedAs equal to the key, which would rename
  // nothing.
  for (const Case& c : {Case{{{"key", ""}, {"storedAs", "x"}}, "key"}, Case{{{"key", "lvl"}}, "storedAs"},
                        Case{{{"key", "lvl"}, {"storedAs", "lvl"}}, "storedAs"}}) {
    nlohmann::json component = c.fields;
    component["type"] = "SaveKeyName";
    nlohmann::json doc = {{"objects", {{{"name", "Progress"}, {"components", {component}}}}}};
    try {
      loadScene(doc, "keys.json", services);
      // Reached only if loading did not throw, which means the bad name was accepted.
      ADD_FAILURE() << "loaded " << component.dump();
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
  }
  // A scene that failed to load must leave no renamed key behind in the store.
  EXPECT_TRUE(store->keyNames().empty());
}

}  // namespace
}  // namespace heist::test
