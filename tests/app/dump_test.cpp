// The state dump: every object but the templates, with its flags and world pose, and every component's
// declared fields as the scene file would write them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/state_dump.h"
#include "platform/input/input.h"
#include "platform/scene/scene_file.h"
#include "platform/time/game_time.h"
#include "support.h"
#include "support/headless_world.h"

namespace heist::test {
namespace {

using Json = nlohmann::json;

void expectNear(const Json& actual, std::vector<float> expected) {
  ASSERT_TRUE(actual.is_array()) << actual;
  ASSERT_EQ(actual.size(), expected.size()) << actual;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i].get<double>(), expected[i], 1e-6) << actual;
}

class PlainDump : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    run_ = new HeistRun(runHeist(
        {"--headless", "--frames", "6", "--scene", fixture("plain.json"), "--dump", (*dir_ / "dump.json").string()},
        *dir_));
    dump_ = new Json(Json::parse(readText(*dir_ / "dump.json")));
  }
  static void TearDownTestSuite() {
    delete dump_;
    delete run_;
    delete dir_;
  }
  static const Json& object(const std::string& path) {
    for (const Json& o : (*dump_)["objects"])
      if (o["path"] == path) return o;
    static const Json none;
    ADD_FAILURE() << "no object " << path << " in the dump";
    return none;
  }
  static TempDir* dir_;
  static HeistRun* run_;
  static Json* dump_;
};
TempDir* PlainDump::dir_ = nullptr;
HeistRun* PlainDump::run_ = nullptr;
Json* PlainDump::dump_ = nullptr;

TEST_F(PlainDump, SaysWhenAndWhichScene) {
  EXPECT_EQ(run_->exitCode, 0) << run_->err;
  EXPECT_EQ((*dump_)["scene"], "plain");
  EXPECT_EQ((*dump_)["frame"], 6);
  EXPECT_EQ((*dump_)["physicsSteps"], 5);  // 0.1 s of 0.02 s steps
  EXPECT_NEAR((*dump_)["time"].get<double>(), 0.1, 1e-6);
}

TEST_F(PlainDump, ListsEveryObjectButTheTemplatesInCreationOrder) {
  std::vector<std::string> paths;
  for (const Json& o : (*dump_)["objects"]) paths.push_back(o["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"Ground", "House3", "House3/Popup", "House3/Popup/Button",
                                             "House3/PlayerSpawn", "Main"}));
}

TEST_F(PlainDump, WritesFlagsTagsAndLayers) {
  const Json& popup = object("House3/Popup");
  EXPECT_EQ(popup["name"], "Popup");
  EXPECT_EQ(popup["activeSelf"], false);
  EXPECT_EQ(popup["activeInHierarchy"], false);
  EXPECT_EQ(popup["layer"], 11);
  EXPECT_EQ(popup["tag"], "Untagged");
  // Active itself, but under an inactive parent.
  const Json& button = object("House3/Popup/Button");
  EXPECT_EQ(button["activeSelf"], true);
  EXPECT_EQ(button["activeInHierarchy"], false);
  EXPECT_EQ(object("Ground")["tag"], "Ground");
  EXPECT_EQ(object("Main")["layer"], 12);
  EXPECT_EQ(object("Main")["components"], Json::array());
}

TEST_F(PlainDump, WritesWorldPosesThroughTheParents) {
  // House3 stands at x 10 turned a quarter about y: its local +x points along world -z, local +z along +x.
  expectNear(object("House3")["rotation"], {0, 0.70710677f, 0, 0.70710677f});
  expectNear(object("House3/Popup")["position"], {10, 0, -1});
  expectNear(object("House3/Popup")["rotation"], {0, 0.70710677f, 0, 0.70710677f});
  expectNear(object("House3/PlayerSpawn")["position"], {12, 0, 0});
  expectNear(object("Ground")["scale"], {20, 1, 20});
}

TEST_F(PlainDump, WritesFloatsAsTheyWereWritten) {
  // 0.1 reads back as the float 0.1f; the dump writes it as 0.1, not 0.10000000149011612.
  EXPECT_EQ(object("Main")["position"].dump(), "[0.1,-2.5,3.0]");
  // A rotation of any length stands for its unit rotation.
  EXPECT_EQ(object("Main")["rotation"].dump(), "[0.0,0.0,0.0,1.0]");
}

TEST(Dump, WritesEveryDeclaredFieldOfEveryComponent) {
  HeadlessWorld world;
  Services& services = world.services;
  GameTime& time = world.time;
  auto scene = loadScene(Json::parse(R"({"objects": [
      {"id": "holder", "name": "Holder", "children": [{"id": "child", "name": "Child"}]},
      {"id": "other", "name": "Other", "components": [{"type": "Probe"}]},
      {"name": "Probed", "components": [
        {"type": "Probe", "count": -3, "speed": 0.1, "limit": "inf", "armed": true, "label": "gold",
         "offset": [1, 2.5, -3], "turn": {"euler": [0, 0, 0]}, "colour": "#ff0000", "target": "child",
         "partner": "other", "steps": [4, 5]},
        {"type": "Needy", "must": 7}
      ]}]})"),
                         "case.json", services);
  OrderedJson dump = dumpState(*scene, time);
  const OrderedJson& probed = dump["objects"].back();
  ASSERT_EQ(probed["name"], "Probed");
  OrderedJson expected = OrderedJson::parse(R"([
      {"type": "Probe", "enabled": true, "fields": {
        "count": -3, "speed": 0.1, "limit": "inf", "armed": true, "label": "gold", "offset": [1.0, 2.5, -3.0],
        "turn": [0.0, 0.0, 0.0, 1.0], "colour": [1.0, 0.0, 0.0, 1.0], "target": "Holder/Child",
        "partner": "Other#Probe", "steps": [4, 5]}},
      {"type": "Needy", "enabled": true, "fields": {"must": 7}}])");
  EXPECT_EQ(probed["components"], expected);
  // Fields come in the order the kind declares them, as a person reads the kind's description.
  std::vector<std::string> keys;
  for (auto& [key, value] : probed["components"][0]["fields"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"count", "speed", "limit", "armed", "label", "offset", "turn", "colour",
                                            "target", "partner", "steps"}));
  // A reference that was never set, and defaults the file did not give.
  const OrderedJson& other = dump["objects"][2];
  ASSERT_EQ(other["name"], "Other");
  EXPECT_EQ(other["components"][0]["fields"]["target"], nullptr);
  EXPECT_EQ(other["components"][0]["fields"]["speed"], 1.5);
}

// The hints of a kind's fields come with its values: what each number counts and the range it keeps to.
TEST(Dump, GivesTheHintsOfTheFieldsThatHaveThem) {
  HeadlessWorld world;
  Services& services = world.services;
  GameTime& time = world.time;
  auto scene = loadScene(Json::parse(R"({"objects": [{"name": "Crate", "components": [
      {"type": "RigidBody", "mass": 2}, {"type": "BoxCollider"}, {"type": "Probe"}]}]})"),
                         "case.json", services);
  OrderedJson dump = dumpState(*scene, time);
  const OrderedJson& components = dump["objects"][0]["components"];
  EXPECT_EQ(components[0]["hints"]["mass"], "kg, 0 or more");
  EXPECT_EQ(components[0]["hints"]["drag"], "per second, 0 or more");
  EXPECT_FALSE(components[0]["hints"].contains("isKinematic"));
  EXPECT_EQ(components[1]["hints"]["size"], "units, 0 or more");
  EXPECT_FALSE(components[2].contains("hints"));  // a kind without hints has none
}

TEST(Dump, FloatsKeepTheirShortestForm) {
  EXPECT_EQ(floatJson(0.1f).dump(), "0.1");
  EXPECT_EQ(floatJson(-2.5f).dump(), "-2.5");
  EXPECT_EQ(floatJson(1e-7f).dump(), "1e-07");
  // Whatever the decimal, it reads back as the very same float, at the ends of the range too.
  for (float f : {3.4028235e38f, -3.4028235e38f, 1.17549435e-38f, 1.4e-45f, 0.1f + 0.2f, 1.0f / 3.0f})
    EXPECT_EQ(static_cast<float>(floatJson(f).get<double>()), f) << f;
  EXPECT_EQ(floatJson(INFINITY), "inf");
  EXPECT_EQ(floatJson(-INFINITY), "-inf");
  EXPECT_EQ(floatJson(NAN), nullptr);
}

}  // namespace
}  // namespace heist::test
