// The trace: one JSON line per traced frame with the followed objects' world poses.
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "support.h"
#include "support/headless_world.h"

namespace heist::test {
namespace {

// Ordered, to see the objects in the order the line gives them.
using Json = nlohmann::ordered_json;

// The size is asserted before the loop so that no index runs past the list. The tolerance allows
// for float rounding in the poses.
void expectNear(const Json& actual, std::vector<float> expected) {
  ASSERT_TRUE(actual.is_array()) << actual;
  ASSERT_EQ(actual.size(), expected.size()) << actual;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i].get<double>(), expected[i], 1e-5) << actual;
}

TEST(Trace, TheProgramWritesALineEveryNFramesFromTheStart) {
  TempDir dir;
  HeistRun run =
      runHeist({"--headless", "--frames", "30", "--scene", fixture("plain.json"), "--trace",
                (dir / "trace.jsonl").string(), "--trace-objects", "Main,House3/Popup,Button", "--trace-every", "10"},
               dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = readLines(dir / "trace.jsonl");
  // Frame 0, before any step, is traced too, so 30 frames at every 10th give four lines: 0, 10, 20
  // and 30.
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    Json line = Json::parse(lines[i]);
    EXPECT_EQ(line["frame"], 10 * i);
    // A headless frame lasts 1/60 s, so frame 10 is at about 0.1667.
    EXPECT_NEAR(line["t"].get<double>(), 10.0 * i / 60.0, 1e-6);
    // Keyed by path, whether the object was named by its path or by its name; in the order asked for.
    std::vector<std::string> keys;
    for (auto& [key, value] : line["objects"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Main", "House3/Popup", "House3/Popup/Button"}));
    expectNear(line["objects"]["House3/Popup"]["p"], {10, 0, -1});
    // A quarter turn about y, as [x, y, z, w]: the sine and cosine of 45 degrees are both 0.7071.
    expectNear(line["objects"]["House3/Popup"]["q"], {0, 0.70710677f, 0, 0.70710677f});
    // Compares the text, not the value: a float widened to double would print as
    // 0.10000000149011612 instead of 0.1.
    EXPECT_EQ(line["objects"]["Main"]["p"].dump(), "[0.1,-2.5,3.0]");
  }
  // Each line is one compact JSON document.
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
  EXPECT_EQ(lines[0].rfind("{\"t\":", 0), 0u);
}

TEST(Trace, FollowsMovingObjects) {
  TempDir dir;
  RunOptions options;
  options.scene = fixture("mover.json");
  options.save = dir / "progress.db";
  options.frames = 60;
  options.trace = dir / "trace.jsonl";
  options.traceObjects = {"Cart", "Still"};
  options.traceEvery = 30;
  std::ostringstream out, err;
  HeadlessFrames frames;
  {
    // The runner is destroyed at the end of this block, before the trace file is read back.
    Runner runner(options, out, err);
    runner.prepare(frames);
    runner.run();
    runner.finish();
  }
  std::vector<std::string> lines = readLines(dir / "trace.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  // The cart goes 6 units a second along x.
  const float xs[] = {0, 3, 6};
  // Lines are 30 frames apart, half a second, so the cart gains 3 units from one to the next.
  for (size_t i = 0; i < 3; ++i) {
    Json line = Json::parse(lines[i]);
    expectNear(line["objects"]["Cart"]["p"], {xs[i], 1, 0});
    expectNear(line["objects"]["Still"]["q"], {0, 0, 0.70710677f, 0.70710677f});
  }
}

TEST(Trace, AnObjectGoneSinceTheStartIsWrittenAsNull) {
  HeadlessWorld world;
  Services& services = world.services;
  GameTime& time = world.time;
  Scene scene(services);
  GameObject& cart = scene.create("Cart");
  std::ostringstream out;
  Trace trace(out, {"Cart"}, 1);
  // At this point the cart still exists, so the name is found; the null further down comes from
  // its removal and not from a wrong name.
  EXPECT_TRUE(trace.missing(scene).empty());
  scene.destroy(cart);
  // destroy is followed by the flush so that the cart is really gone from the scene when the trace
  // looks for it.
  scene.flushDestroyed();
  EXPECT_EQ(trace.missing(scene), std::vector<std::string>{"Cart"});
  trace.frame(scene, time);
  EXPECT_EQ(out.str(), "{\"t\":0.0,\"frame\":0,\"objects\":{\"Cart\":null}}\n");
}

// Exits with 2, where a bad scene file gives 1. Main exists and is left out of the message, which
// lists both unknown names at once.
TEST(Trace, AnUnknownObjectStopsTheRunBeforeItStarts) {
  TempDir dir;
  HeistRun run = runHeist({"--headless", "--frames", "3", "--scene", fixture("plain.json"), "--trace",
                           (dir / "trace.jsonl").string(), "--trace-objects", "Main,Nobody,House3/Door"},
                          dir);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "heist: --trace-objects: the scene \"plain\" has no object \"Nobody\", \"House3/Door\" (give a path "
            "such as Parent/Child, or a name)\n");
}

}  // namespace
}  // namespace heist::test
