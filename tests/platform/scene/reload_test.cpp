// Scene loads by build index and by name: asked for during a frame, done at its end; a bad file keeps
// the scene that was live.
#include <filesystem>
#include <fstream>

#include "scene_fixture.h"
#include "test_kinds.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

class Reload : public SceneFixture {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("heist_reload_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write("first.json", R"({"objects": [{"name": "One", "components": [{"type": "Recorder", "label": "one"}]}]})");
    write("second.json", R"({"objects": [{"name": "Two", "components": [{"type": "Recorder", "label": "two"}]}]})");
    write("list.json", R"({"scenes": ["first.json", "second.json"]})");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  fs::path dir;
};

TEST_F(Reload, ByIndexAndByNameAtTheEndOfTheFrame) {
  SceneManager manager(services, SceneManager::readSceneList(dir / "list.json"));
  GameLoop gameLoop(services, manager);
  manager.load(0);
  EXPECT_NE(manager.current()->find("One"), nullptr);
  manager.requestLoad("second");
  EXPECT_NE(manager.current()->find("One"), nullptr);  // not yet: the frame has not ended
  gameLoop.frame(1.0f / 60);
  EXPECT_EQ(manager.currentIndex(), 1);
  EXPECT_NE(manager.current()->find("Two"), nullptr);
  manager.requestLoad(1);  // the same scene again: a fresh copy
  Ref<GameObject> before = manager.current()->find("Two");
  gameLoop.frame(1.0f / 60);
  EXPECT_FALSE(before.live());
  EXPECT_NE(manager.current()->find("Two"), nullptr);
  EXPECT_EQ(manager.loads(), 3);
}

TEST_F(Reload, BadFileLeavesTheLiveSceneAndSaysWhere) {
  write("second.json", R"({"objects": [{"name": "Two", "components": [{"type": "Recorder"}]}]})");
  SceneManager manager(services, SceneManager::readSceneList(dir / "list.json"));
  manager.load(0);
  try {
    manager.load(1);
    FAIL() << "expected a LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()), (dir / "second.json").string() +
                                         ": at /objects/0/components/0: Recorder needs the field \"label\" (text)");
  }
  ASSERT_NE(manager.current(), nullptr);
  EXPECT_NE(manager.current()->find("One"), nullptr);
}

TEST_F(Reload, UnknownNamesAndIndexes) {
  SceneManager manager(services, SceneManager::readSceneList(dir / "list.json"));
  EXPECT_THROW(manager.load(5), LoadError);
  EXPECT_THROW(manager.load("third"), LoadError);
  write("list.json", R"({"scenes": ["first.json", "missing.json"]})");
  try {
    SceneManager::readSceneList(dir / "list.json");
    FAIL();
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("at /scenes/1: the scene file"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace heist::test
