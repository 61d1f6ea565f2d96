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

// A load reuses what it parsed of a file only while the file's text is the same: a scene or prefab edited
// on disk between two loads (here to one of the same size, within the file system's time stamps) loads as
// it now is, and a broken file gives its message at every load, then loads again once mended.
TEST_F(Reload, FilesEditedOnDiskBetweenLoadsAreReadAgain) {
  auto scene = [](const char* name) {
    return std::string(R"({"prefabs": {"crate": "crate.json"}, "objects": [{"name": ")") + name +
           R"(", "components": [{"type": "Recorder", "label": "one"}]}, {"prefab": "crate", "name": "Crate"}]})";
  };
  auto crate = [](const char* label) {
    return std::string(R"({"root": {"components": [{"type": "Recorder", "label": ")") + label + R"("}]}})";
  };
  write("first.json", scene("One"));
  struct Step {
    const char* file;
    std::string text;
    const char* named;  // the scene's first object
    const char* label;  // the crate's label; null: the load fails
  };
  const Step steps[] = {
      {"crate.json", crate("aaaa"), "One", "aaaa"},
      {"crate.json", crate("bbbb"), "One", "bbbb"},
      {"first.json", scene("Uno"), "Uno", "bbbb"},
      {"crate.json", R"({"root": {"components": [}})", "Uno", nullptr},
      {"crate.json", R"({"root": {"components": [}})", "Uno", nullptr},  // not kept: the same message
      {"crate.json", crate("cccc"), "Uno", "cccc"},
  };
  SceneManager manager(services, SceneManager::readSceneList(dir / "list.json"));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text);
    write(step.file, step.text);
    if (step.label == nullptr) {
      try {
        manager.load(0);
        FAIL() << "expected a LoadError";
      } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "crate.json").string() + ":1:"), std::string::npos) << e.what();
      }
      continue;
    }
    Scene& loaded = manager.load(0);
    EXPECT_NE(loaded.find(step.named), nullptr);
    GameObject* c = loaded.find("Crate");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get<Recorder>()->label, step.label);
  }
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
