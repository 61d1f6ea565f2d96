// "heist change-color": paints the named house in the scene file, keeps the rest, refuses other paths.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/options.h"
#include "houses/HousePrefab.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/time/game_time.h"
#include "support/headless_world.h"

namespace heist::test {

namespace fs = std::filesystem;

// Each test runs the command in-process against a throwaway copy of the shipped content, so the
// scene file can be rewritten freely and compared as JSON before and after. run() points the
// command at that copy and gathers its output in out and err, while read() parses the island scene
// afresh from disk on every call. One test also loads the painted file into a headless world, to
// check the materials as the game sees them.
class ChangeColorCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "heist-paint-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in this same buffer, so dir can only be taken
    // from pattern afterwards. A failure stops SetUp here, before the copy.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::copy(fs::path(HEIST_SOURCE_DIR) / "content", dir, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }
  int run(std::vector<std::string> args) {
    args.push_back("--content");
    args.push_back(dir.string());
    return runChangeColor(args, out, err);
  }
  nlohmann::json read() {
    std::ifstream in(dir / "scenes/island.json");
    return nlohmann::json::parse(in);
  }
  fs::path dir;
  std::ostringstream out, err;
};

TEST_F(ChangeColorCommand, PaintsTheShownLookAndKeepsEverythingElse) {
  nlohmann::json before = read();
  ASSERT_EQ(run({"scenes/island.json", "House2"}), 0) << err.str();
  nlohmann::json after = read();
  // Only House2's overrides changed.
  for (size_t i = 0; i < before["objects"].size(); ++i)
    if (before["objects"][i].value("name", "") != "House2") {
      // Objects are compared at the same index, so a reordered list fails as well. An object
      // without a name reads as "" and is compared too.
      EXPECT_EQ(before["objects"][i], after["objects"][i]) << i;
    }
  EXPECT_EQ(before["templates"], after["templates"]);
  HeadlessWorld world;
  Services& services = world.services;
  auto scene = loadSceneFile(dir / "scenes/island.json", services);
  HousePrefab& h = *scene->find("House2")->get<HousePrefab>();
  std::vector<MeshRenderer*> walls;
  h.showcase->child(0)->getAllInChildren(walls);
  // Without this check an empty list would let the loop below pass with nothing compared.
  ASSERT_FALSE(walls.empty());
  for (MeshRenderer* r : walls) EXPECT_EQ(r->material(), h.wallmats[h.housetype]);
  std::vector<MeshRenderer*> roof;
  h.showcase->child(1)->getAllInChildren(roof);
  for (MeshRenderer* r : roof) EXPECT_EQ(r->material(), h.roofmats[h.housetype]);
}

TEST_F(ChangeColorCommand, RefusesPathsOutsideTheContentFolderAndUnknownHouses) {
  nlohmann::json before = read();
  for (std::string path : {"../island.json", "/etc/passwd", "scenes/../../x.json", "scenes.json.bak"})
    EXPECT_THROW(run({path, "House2"}), UsageError) << path;
  // An unknown house is reported by the exit code 2 and a message in err, while a bad path or a
  // missing argument throws UsageError.
  EXPECT_EQ(run({"scenes/island.json", "NoSuchHouse"}), 2);
  EXPECT_NE(err.str().find("no house named \"NoSuchHouse\""), std::string::npos) << err.str();
  EXPECT_THROW(run({"scenes/island.json"}), UsageError);
  // Checked last, so it covers every refused run above: none of them may have altered the scene
  // file.
  EXPECT_EQ(read(), before);
}

}  // namespace heist::test
