// Bad scene files: the heist program stops with exit code 1 and the loader's message (file and line and column
// for syntax, the JSON path of a bad value); the component errors are checked in this process, where the
// test-only kinds exist.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/scene/load_context.h"
#include "platform/scene/scene_file.h"
#include "platform/time/game_time.h"
#include "support.h"
#include "support/headless_world.h"

namespace heist::test {
namespace {

struct BadFile {
  std::string file;
  std::string message;  // the whole of what heist says
};

TEST(SceneErrors, TheProgramStopsWithTheLoadersMessage) {
  TempDir dir;
  const BadFile cases[] = {
      {"bad_syntax.json",
       "tests/app/fixtures/bad_syntax.json:4:22: syntax error while parsing object - unexpected string literal; "
       "expected '}'"},
      {"bad_unknown_kind.json",
       "tests/app/fixtures/bad_unknown_kind.json: at /objects/0/components/0/type: unknown kind of component "
       "\"Nonesuch\""},
      {"bad_unknown_key.json", "tests/app/fixtures/bad_unknown_key.json: at /objects/0/colour: unknown key \"colour\" on an object"},
      {"bad_layer_type.json", "tests/app/fixtures/bad_layer_type.json: at /objects/0/layer: expected a whole number"},
      {"bad_layer_range.json",
       "tests/app/fixtures/bad_layer_range.json: at /objects/0/layer: a layer is a number from 0 to 31"},
      {"bad_nested_position.json",
       "tests/app/fixtures/bad_nested_position.json: at /objects/0/children/1/position/2: expected a number"},
      {"bad_duplicate_id.json", "tests/app/fixtures/bad_duplicate_id.json: at /objects/1/id: the id \"a\" is used twice"},
      {"bad_no_objects.json",
       "tests/app/fixtures/bad_no_objects.json: at /: missing \"objects\": the list of the scene's objects"},
      {"bad_prefab.json",
       "tests/app/fixtures/bad_prefab.json: at /objects/0/prefab: no prefab named \"House\" (list it under "
       "\"prefabs\", or give a path ending in .json)"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.file);
    HeistRun run = runHeist({"--headless", "--frames", "1", "--scene", fixture(c.file)}, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "heist: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(SceneErrors, ABadSceneListStopsTheProgramToo) {
  TempDir dir;
  HeistRun run = runHeist({"--headless", "--frames", "1", "--content", fixture("bad_list")}, dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "heist: tests/app/fixtures/bad_list/scenes.json: at /scenes/0: the scene file "
            "tests/app/fixtures/bad_list/scenes/missing.json does not exist\n");
}

// A scene that fails to load leaves nothing written: no dump of a half-read scene.
TEST(SceneErrors, NoDumpIsWrittenForABadScene) {
  TempDir dir;
  HeistRun run = runHeist({"--headless", "--frames", "1", "--scene", fixture("bad_unknown_kind.json"), "--dump",
                      (dir / "dump.json").string()},
                     dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(readText(dir / "dump.json"), "");
}

struct BadComponent {
  const char* what;
  const char* scene;  // JSON
  const char* message;
};

TEST(SceneErrors, ComponentErrorsNameTheValue) {
  const BadComponent cases[] = {
      {"unknown field", R"({"objects": [{"components": [{"type": "Probe", "speeed": 2}]}]})",
       "at /objects/0/components/0/speeed: Probe has no field \"speeed\""},
      {"wrong type: text for a number", R"({"objects": [{"components": [{"type": "Probe", "speed": "fast"}]}]})",
       "at /objects/0/components/0/speed: expected a number"},
      {"wrong type: number for a whole number", R"({"objects": [{"components": [{"type": "Probe", "count": 1.5}]}]})",
       "at /objects/0/components/0/count: expected a whole number"},
      {"wrong type: inside a list", R"({"objects": [{"components": [{"type": "Probe", "steps": [1, true]}]}]})",
       "at /objects/0/components/0/steps/1: expected a whole number"},
      {"wrong type: short vector", R"({"objects": [{"components": [{"type": "Probe", "offset": [1, 2]}]}]})",
       "at /objects/0/components/0/offset: expected a list of 3 numbers"},
      {"missing required field", R"({"objects": [{"components": [{"type": "Needy"}]}]})",
       "at /objects/0/components/0: Needy needs the field \"must\" (integer)"},
      {"reference to nothing", R"({"objects": [{"components": [{"type": "Probe", "target": "nowhere"}]}]})",
       "at /objects/0/components/0/target: no object has the id \"nowhere\""},
      {"reference to an object without the kind",
       R"({"objects": [{"id": "a"}, {"components": [{"type": "Probe", "partner": "a"}]}]})",
       "at /objects/1/components/0/partner: object \"a\" has no Probe"},
      {"reference that is not an id", R"({"objects": [{"components": [{"type": "Probe", "target": 3}]}]})",
       "at /objects/0/components/0/target: expected reference to an object (its id) or null"},
      {"component without a type", R"({"objects": [{"components": [{"speed": 1}]}]})",
       "at /objects/0/components/0: a component needs \"type\": the kind's name"},
  };
  HeadlessWorld world;
  Services& services = world.services;
  for (const BadComponent& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      loadScene(nlohmann::json::parse(c.scene), "case.json", services);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("case.json: ") + c.message);
    }
  }
}

}  // namespace
}  // namespace heist::test
