// The shipped level sequence played as a player plays it: the game's scene list, a save file in a fresh
// folder, the real loop at 60 frames a second, and a finger on the joystick or tapping the controls.
// Nothing of the game is called by hand: what happens comes from input and physics.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/store/save_store.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "platform/ui/clip_player.h"
#include "platform/ui/ui_text.h"

namespace heist::test {

class LevelsWorld : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "heist-levels-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    store = SaveStore::open(dir / "progress.db", report);
    services.time = &time;
    services.input = &input;
    services.random = &random;
    services.audio = &audio;
    services.store = store.get();
    services.headless = true;
    const auto content = std::filesystem::path(HEIST_SOURCE_DIR) / "content";
    scenes = std::make_unique<SceneManager>(services, SceneManager::readSceneList(content / "scenes.json"));
    loop = std::make_unique<GameLoop>(services, *scenes);
  }
  void TearDown() override {
    loop.reset();
    scenes.reset();
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The level sequence's scene, opened at the level the save names (as the island's control opens it).
  Scene& open(int level) {
    store->setKeyName("lvl", "levels.lvl");
    store->setInt("lvl", level);
    store->forgetKeyName("lvl");
    scenes->load("levels");
    frames(1);  // the first frame builds the level
    return scene();
  }

  Scene& scene() const { return *scenes->current(); }
  GameObject& object(const std::string& path) const {
    GameObject* o = scene().findPath(path);
    if (o == nullptr) o = scene().find(path);
    if (o == nullptr) throw std::runtime_error("no object " + path);
    return *o;
  }
  GameObject& hips() const { return object("Start/Robber/Root"); }
  std::string label(const std::string& path) const { return object(path).get<UIText>()->text(); }
  bool finishPanelOpen() const {
    const GameObject& panel = object("UI/FinishPanel");
    return panel.activeSelf() && panel.localScale().x > 0.99f;
  }
  // The saved counters: the levels' own and the island's.
  int32_t savedLevel() const {
    return plainly([&] { return store->getInt("levels.lvl"); });
  }
  int32_t islandLevel() const {
    return plainly([&] { return store->getInt("lvl"); });
  }
  // A read of the store under the keys' own names, whatever the scene in play keeps apart.
  int32_t plainly(const std::function<int32_t()>& read) const {
    SaveStore::KeyNames names = store->keyNames();
    for (auto& [key, as] : names) store->forgetKeyName(key);
    int32_t v = read();
    for (auto& [key, as] : names) store->setKeyName(key, as);
    return v;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) loop->frame(kFrame);
  }
  // The finger on the joystick, the knob `offset` (interface units, x right, y up) from its centre.
  void drag(Vec2 offset) {
    input.setPointer(true);
    input.setKnob(offset);
  }
  void lift() { input.setPointer(false); }
  // A tap on an interface control, as a finger lifts over it.
  void tap(const std::string& path) {
    input.tap(path);
    frames(1);
  }
  // Runs frames until `done` holds, at most `seconds` of game time; says whether it held.
  bool until(double seconds, const std::function<bool()>& done) {
    for (int i = 0; i < int(seconds / kFrame); ++i) {
      frames(1);
      if (done()) return true;
    }
    return false;
  }

  std::filesystem::path dir;
  std::ostringstream report;
  std::unique_ptr<SaveStore> store;
  GameTime time;
  Input input;
  Random random{11};
  Audio audio{Audio::Options{false}};
  Services services;
  std::unique_ptr<SceneManager> scenes;
  std::unique_ptr<GameLoop> loop;
};

}  // namespace heist::test
