// Bad scene files: the heist program stops with exit code 1 and the loader's message (file and line and column
// for syntax, the JSON path of a bad value); the component errors are checked in this process, where the
// test-only kinds exist.
#include <filesystem>
#include <functional>
#include <sys/stat.h>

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

namespace fs = std::filesystem;

// One fixture the loader must refuse, with the text it must give. The test adds the "heist: "
// prefix and the closing newline itself, so message holds neither.
struct BadFile {
  std::string file;
  std::string message;  // the whole of what heist says
};

// Runs the built program once for each bad fixture and compares all of stderr and stdout, so an
// extra warning or a second error line fails the case as surely as a wrong message does.
TEST(SceneErrors, TheProgramStopsWithTheLoadersMessage) {
  TempDir dir;
  const BadFile cases[] = {
      {"bad_syntax.json",
       "tests/app/fixtures/bad_syntax.json:4:22: syntax error while parsing object - unexpected string literal; "
       "expected '}'"},
      {"bad_unknown_kind.json",
       "tests/app/fixtures/bad_unknown_kind.json: at /objects/0/components/0/type: unknown kind of component "
       "\"Nonesuch\""},
      {"bad_unknown_key.json",
       "tests/app/fixtures/bad_unknown_key.json: at /objects/0/colour: unknown key \"colour\" on an object"},
      {"bad_layer_type.json", "tests/app/fixtures/bad_layer_type.json: at /objects/0/layer: expected a whole number"},
      {"bad_layer_range.json",
       "tests/app/fixtures/bad_layer_range.json: at /objects/0/layer: a layer is a number from 0 to 31"},
      {"bad_nested_position.json",
       "tests/app/fixtures/bad_nested_position.json: at /objects/0/children/1/position/2: expected a number"},
      {"bad_duplicate_id.json",
       "tests/app/fixtures/bad_duplicate_id.json: at /objects/1/id: the id \"a\" is used twice"},
      {"bad_no_objects.json",
       "tests/app/fixtures/bad_no_objects.json: at /: missing \"objects\": the list of the scene's objects"},
      {"bad_prefab.json",
       "tests/app/fixtures/bad_prefab.json: at /objects/0/prefab: no prefab named \"House\" (list it under "
       "\"prefabs\", or give a path ending in .json)"},
  };
  // The cases can share one scratch folder because startHeist truncates its output files on each
  // start; no case sees what the one before it printed.
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.file);
    HeistRun run = runHeist({"--headless", "--frames", "1", "--scene", fixture(c.file)}, dir);
    EXPECT_EQ(run.exitCode, 1);
    // The message repeats the fixture path just as it was passed, relative to the repository, so
    // the expected text holds only while the tests run from there.
    EXPECT_EQ(run.err, "heist: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// No --scene is given here, so the program takes its scene from the list in the content folder.
// The error belongs to the list entry (/scenes/0 of scenes.json) and not to the scene file it
// names.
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
  // The unknown kind stops the load, so the run ends with 1 before there is a scene to dump,
  // though --dump was asked for.
  TempDir dir;
  HeistRun run = runHeist({"--headless", "--frames", "1", "--scene", fixture("bad_unknown_kind.json"), "--dump",
                           (dir / "dump.json").string()},
                          dir);
  EXPECT_EQ(run.exitCode, 1);
  // readText gives "" for a file that cannot be opened, so this holds when the dump was never
  // created, and also if it were created and left empty.
  EXPECT_EQ(readText(dir / "dump.json"), "");
}

// Scene files are shared and downloaded: a hostile one is refused with the file and the place, and reads
// nothing outside the content folder. Each case is a scene (scenes/a.json of a content folder of its own) and
// the files around it; a prefab outside the folder would load fine, so following it would show as a run.
struct HostileScene {
  // Shown by SCOPED_TRACE when the case fails; it plays no part in the run.
  const char* what;
  // Called after the loop has laid out the common files, so it may add to them or overwrite one,
  // as the scene list cases do with scenes.json.
  std::function<void(const fs::path& content, const fs::path& outside)> make;
  std::string message;  // after "heist: "; CONTENT and OUTSIDE stand for the folders
};

// Writes open n times, then inner, then close n times: nested("[", "", "]", 3) gives "[[[]]]".
// With inner and close empty it merely repeats open, which is how the expected path of 64
// "/children/0" steps is built.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

// Each case builds a small content folder with one thing wrong in it, runs the program on it, and
// expects exit code 1 and exactly one message. The allowed depth, file size and object count are
// part of those messages, so changing a limit in the loader means changing the case here as well.
TEST(SceneErrors, HostileFilesAreRefusedWithTheFileAndPlace) {
  // Makes the make function for cases that need only a scene file. The inner lambda captures text
  // by value because it runs later, in the loop, when the argument given here is gone.
  auto scene = [](const std::string& text) {
    return [text](const fs::path& c, const fs::path&) { writeText(c / "scenes" / "a.json", text); };
  };
  // Seventy levels pass the limit of 64 objects, while the JSON itself nests only 143 deep (two
  // for the outer object and list, two for each level, one for the innermost object). That stays
  // under the parser's 200, so the object limit is the one that answers.
  const std::string tooDeepObjects = "{\"objects\": [" + nested("{\"children\": [", "{}", "]}", 70) + "]}";
  // The column in the nested lists case can be worked out. Five lists and objects are open before
  // the text value, whose first bracket stands at column 57. The 195th bracket reaches depth 200
  // at column 251, and the next one, at column 252, is refused. Text that is put before the value
  // moves the column. In the number cases, 1e400 does not even fit a double, while -1e39 and
  // 3.5e38 do and are too large only for a float; 18446744073709551615 is 2^64 - 1, which would
  // turn into -1 if it were read as signed.
  const HostileScene cases[] = {
      {"an absolute prefab path",
       [](const fs::path& c, const fs::path& o) {
         // The path of the outside folder is known only at run time, so it is spliced into the
         // JSON between two raw strings.
         writeText(c / "scenes" / "a.json", R"({"objects": [{"prefab": ")" + (o / "p.json").string() + R"("}]})");
       },
       "CONTENT/scenes/a.json: at /objects/0/prefab: the prefab path \"OUTSIDE/p.json\" is absolute: name a prefab "
       "by its path from this file, inside the content folder CONTENT"},
      {"a prefab path that climbs out", scene(R"({"objects": [{"prefab": "../../outside/p.json"}]})"),
       "CONTENT/scenes/a.json: at /objects/0/prefab: the prefab path \"../../outside/p.json\" leads outside the "
       "content folder CONTENT"},
      {"a prefab table entry that climbs out",
       scene(R"({"prefabs": {"P": "../../outside/p.json"}, "objects": [{"prefab": "P"}]})"),
       "CONTENT/scenes/a.json: at /prefabs/P: the prefab path \"../../outside/p.json\" leads outside the content "
       "folder CONTENT"},
      {"a link inside the folder to a file outside",
       [](const fs::path& c, const fs::path& o) {
         // The link's own path lies inside the content folder and only its target does not, so a
         // check on the written path alone would let it through.
         fs::create_symlink(o / "p.json", c / "prefabs" / "link.json");
         writeText(c / "scenes" / "a.json", R"({"objects": [{"prefab": "../prefabs/link.json"}]})");
       },
       "CONTENT/scenes/a.json: at /objects/0/prefab: the prefab path \"../prefabs/link.json\" leads outside the "
       "content folder CONTENT"},
      {"a link to a device",
       [](const fs::path& c, const fs::path&) {
         // Reading /dev/zero never reaches an end, so a loader that opened the link would hang or
         // fill memory instead of failing.
         fs::create_symlink("/dev/zero", c / "prefabs" / "zero.json");
         writeText(c / "scenes" / "a.json", R"({"objects": [{"prefab": "../prefabs/zero.json"}]})");
       },
       "CONTENT/scenes/a.json: at /objects/0/prefab: the prefab path \"../prefabs/zero.json\" leads outside the "
       "content folder CONTENT"},
      {"a pipe in the folder",
       [](const fs::path& c, const fs::path&) {
         // Opening a pipe to read waits for a writer, and none ever comes, so the loader has to
         // look at the kind of file before it opens it. A failed ASSERT here leaves only this
         // lambda; the loop still goes on to run the program.
         ASSERT_EQ(mkfifo((c / "prefabs" / "pipe.json").c_str(), 0644), 0);
         writeText(c / "scenes" / "a.json", R"({"objects": [{"prefab": "../prefabs/pipe.json"}]})");
       },
       "CONTENT/scenes/a.json: at /objects/0/prefab: the prefab file CONTENT/scenes/../prefabs/pipe.json: not a "
       "regular file (folders, devices and pipes are never read)"},
      {"a folder named like a prefab",
       [](const fs::path& c, const fs::path&) {
         // A folder exists at the path, so a test for existence alone would accept it.
         fs::create_directory(c / "prefabs" / "dir.json");
         writeText(c / "scenes" / "a.json", R"({"objects": [{"prefab": "../prefabs/dir.json"}]})");
       },
       "CONTENT/scenes/a.json: at /objects/0/prefab: the prefab file CONTENT/scenes/../prefabs/dir.json: not a "
       "regular file (folders, devices and pipes are never read)"},
      {"a prefab past the size limit",
       [](const fs::path& c, const fs::path&) {
         // 9 << 20 is 9437184 characters, about one MiB over the limit of 8388608 bytes.
         writeText(c / "prefabs" / "big.json", "{\"root\": {}, \"comment\": \"" + std::string(9u << 20, 'x') + "\"}");
         writeText(c / "scenes" / "a.json", R"({"objects": [{"prefab": "../prefabs/big.json"}]})");
       },
       "CONTENT/scenes/a.json: at /objects/0/prefab: the prefab file CONTENT/scenes/../prefabs/big.json: larger than "
       "8388608 bytes, the most one file may hold"},
      {"objects nested through children", scene(tooDeepObjects),
       "CONTENT/scenes/a.json: at /objects/0" + nested("/children/0", "", "", 64) +
           ": objects nest more than 64 deep (through \"children\" and prefabs)"},
      {"lists nested inside a value",
       scene("{\"objects\": [{\"components\": [{\"type\": \"UIText\", \"text\": " + nested("[", "", "]", 300) +
             "}]}]}"),
       "CONTENT/scenes/a.json:1:252: lists and objects nest more than 200 deep"},
      {"prefabs that hold ten of each other",
       [](const fs::path& c, const fs::path&) {
         // Each of p1 to p5 holds ten of the next, so one p1 stands for ten p2, a hundred p3 and
         // in the end 100000 p6. Small files thus pass 50000 objects, though they nest far less
         // than 64 deep and no prefab holds itself. The count runs out among the p6, which is why
         // the message names that file.
         for (int i = 1; i <= 5; ++i) {
           std::string children;
           for (int k = 0; k < 10; ++k)
             children += std::string(k ? ", " : "") + "{\"prefab\": \"p" + std::to_string(i + 1) + ".json\"}";
           // Prefab paths are relative to the file that holds them, so p1.json can name p2.json
           // without a folder, while the scene has to write ../prefabs/p1.json.
           writeText(c / "prefabs" / ("p" + std::to_string(i) + ".json"),
                     "{\"root\": {\"children\": [" + children + "]}}");
         }
         // Ends the chain: p5 names p6.json, and without this file the load would fail on a
         // missing prefab instead of the count.
         writeText(c / "prefabs" / "p6.json", R"({"root": {}})");
         writeText(c / "scenes" / "a.json",
                   R"({"objects": [{"prefab": "../prefabs/p1.json"}, {"prefab": "../prefabs/p1.json"}]})");
       },
       "CONTENT/scenes/../prefabs/p6.json: at /root: this load builds more than 50000 objects (prefabs holding many "
       "instances of each other?)"},
      {"a number past the parser", scene(R"({"objects": [{"position": [0, 1e400, 0]}]})"),
       "CONTENT/scenes/a.json:1:31: the number 1e400 is too large"},
      {"a position past a float", scene(R"({"objects": [{"position": [0, 0, -1e39]}]})"),
       "CONTENT/scenes/a.json: at /objects/0/position/2: the number -1e+39 is beyond a 32-bit number's range (about "
       "3.4e38 either way)"},
      {"a field past a float", scene(R"({"objects": [{"components": [{"type": "RigidBody", "mass": 3.5e38}]}]})"),
       "CONTENT/scenes/a.json: at /objects/0/components/0/mass: the number 3.5e+38 is beyond a 32-bit number's range "
       "(about 3.4e38 either way)"},
      {"a whole number past 64 bits read as one", scene(R"({"objects": [{"layer": 18446744073709551615}]})"),
       "CONTENT/scenes/a.json: at /objects/0/layer: whole number out of the 32-bit range"},
      {"a rotation of no length", scene(R"({"objects": [{"rotation": [0, 0, 0, 0]}]})"),
       "CONTENT/scenes/a.json: at /objects/0/rotation: a rotation [x, y, z, w] needs a length above 0 (it is made "
       "unit length); [0, 0, 0, 1] turns nothing"},
      {"a scene list entry that climbs out",
       [](const fs::path& c, const fs::path&) { writeText(c / "scenes.json", R"({"scenes": ["../outside/a.json"]})"); },
       "CONTENT/scenes.json: at /scenes/0: the scene path \"../outside/a.json\" leads outside the content folder "
       "CONTENT"},
      {"an absolute scene list entry",
       [](const fs::path& c, const fs::path& o) {
         // Replaces the list the loop wrote. The scene it names exists and is valid, so its
         // absolute path is the only thing to refuse.
         writeText(c / "scenes.json", R"({"scenes": [")" + (o / "a.json").string() + R"("]})");
       },
       "CONTENT/scenes.json: at /scenes/0: the scene path \"OUTSIDE/a.json\" is absolute: name a scene by its path "
       "from this list, inside the content folder CONTENT"},
  };
  // Each case gets a fresh folder, so that a link, pipe or scene list from one case cannot change
  // the result of the next.
  for (const HostileScene& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The two folders are siblings: from content/scenes, "../../outside" leads to the second, and
    // so does "../outside" from content itself. Moving either one breaks the relative paths in the
    // cases.
    const fs::path content = dir / "content", outside = dir / "outside";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "prefabs");
    fs::create_directories(outside);
    // The real settings are copied, from a path relative to the repository, so that the run gets
    // as far as the scenes.
    fs::copy_file("content/settings.json", content / "settings.json");
    writeText(content / "scenes.json", R"({"scenes": ["scenes/a.json"]})");
    // Both outside files are valid, so a loader that followed a path to them would exit with 0 and
    // the case would fail.
    writeText(outside / "p.json", R"({"root": {"name": "FromOutside"}})");
    writeText(outside / "a.json", R"({"objects": []})");
    // Has to come after the common files are written, or the scene list cases would have their
    // scenes.json overwritten.
    c.make(content, outside);
    HeistRun run = runHeist({"--headless", "--frames", "1", "--content", content.string()}, dir);
    // The folders have new random names in each run, so the placeholders are filled in only now.
    // Each pass replaces one occurrence and the search starts again from the beginning, which ends
    // only because the folder paths do not contain the upper-case words themselves.
    std::string expected = "heist: " + c.message + "\n";
    for (auto [word, folder] : {std::pair{std::string("CONTENT"), content}, {std::string("OUTSIDE"), outside}})
      for (size_t at; (at = expected.find(word)) != std::string::npos;)
        expected.replace(at, word.size(), folder.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, expected);
  }
}

// A scene with one fault in a component, and the message without the file name in front.
struct BadComponent {
  const char* what;
  const char* scene;  // JSON
  const char* message;
};

// Calls loadScene directly and compares the text of the LoadError. The JSON is parsed beforehand,
// so the errors give a path into the document and no line or column.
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
  // One world serves all the cases, since each load is expected to throw and so hands back no
  // scene.
  HeadlessWorld world;
  Services& services = world.services;
  for (const BadComponent& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // "case.json" is no file on disk; it is the name the loader puts in front of its messages.
      loadScene(nlohmann::json::parse(c.scene), "case.json", services);
      // Reached only if the load did not throw. Without it a bad scene that loads would pass
      // unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("case.json: ") + c.message);
    }
  }
}

}  // namespace
}  // namespace heist::test
