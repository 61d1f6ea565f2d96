// The scripted input timeline: what a script file may hold, the message for each mistake, and that each
// event reaches Input before the frame it is timed for.
#include "app/input_script.h"

#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "platform/input/input.h"
#include "platform/scene/load_context.h"
#include "support.h"
#include "test_kinds.h"

namespace heist::test {
namespace {

using Json = nlohmann::json;

// One row pairs a script with the message that must refuse it. `script` has to be well-formed
// JSON: Json::parse turns it into a value before InputScript::parse sees it, and the library's own
// parse error is no LoadError, so it would escape the catch below. `message` leaves out the
// "input.json: " prefix.
struct BadScript {
  const char* what;
  const char* script;
  const char* message;
};

TEST(InputScript, EachMistakeNamesTheValue) {
  // The place after "at" is a path into the JSON with list indexes from 0, so /events/1/t is the
  // second event's time. The knob's numbers are checked one by one and then together: [150, 150]
  // passes on each axis, but its length is sqrt(150² + 150²) = 212.132, past 150. 1e39 fits a
  // double but not a float, and the message still shows it, so the range is tested on the double.
  const BadScript cases[] = {
      {"not an object", R"([1, 2])", "at /: an input script holds {\"events\": [...]}"},
      {"no events", R"({})", "at /: missing \"events\": the list of input events"},
      {"unknown top key", R"({"events": [], "speed": 2})",
       "at /speed: unknown key \"speed\" (an input script holds \"events\")"},
      {"events not a list", R"({"events": {"t": 1}})", "at /events: expected a list of events"},
      {"event not an object", R"({"events": [3]})",
       "at /events/0: expected an event: {\"t\": seconds, and one of \"pointer\", \"knob\" or \"tap\"}"},
      {"no time", R"({"events": [{"pointer": "down"}]})",
       "at /events/0: an event needs \"t\": its time in game seconds"},
      {"time as text", R"({"events": [{"t": "0.5", "pointer": "down"}]})",
       "at /events/0/t: expected a time in game seconds (a number)"},
      {"negative time", R"({"events": [{"t": -1, "pointer": "down"}]})",
       "at /events/0/t: a time is 0 or more game seconds"},
      {"time going back", R"({"events": [{"t": 1, "pointer": "down"}, {"t": 0.5, "pointer": "up"}]})",
       "at /events/1/t: times must not go backwards (the event before is at 1)"},
      {"unknown key", R"({"events": [{"t": 1, "pointer": "down", "finger": 2}]})",
       "at /events/0/finger: unknown key \"finger\" (an event has \"t\" and one of \"pointer\", \"knob\", \"tap\")"},
      {"no action", R"({"events": [{"t": 1}]})",
       "at /events/0: an event does exactly one thing: give one of \"pointer\", \"knob\" or \"tap\""},
      {"two actions", R"({"events": [{"t": 1, "pointer": "down", "tap": "A"}]})",
       "at /events/0: an event does exactly one thing: give one of \"pointer\", \"knob\" or \"tap\""},
      {"bad pointer word", R"({"events": [{"t": 1, "pointer": "pressed"}]})",
       "at /events/0/pointer: expected \"down\" or \"up\""},
      {"pointer as a flag", R"({"events": [{"t": 1, "pointer": true}]})",
       "at /events/0/pointer: expected \"down\" or \"up\""},
      {"at without pointer", R"({"events": [{"t": 1, "knob": [0, 1], "at": [1, 2]}]})",
       "at /events/0/at: \"at\" belongs to a \"pointer\" event"},
      {"at of one number", R"({"events": [{"t": 1, "pointer": "down", "at": [1]}]})",
       "at /events/0/at: expected a screen position in pixels [x, y]"},
      {"knob of three", R"({"events": [{"t": 1, "knob": [0, 1, 2]}]})",
       "at /events/0/knob: expected the knob's offset [x, y]"},
      {"knob with text", R"({"events": [{"t": 1, "knob": [0, "up"]}]})", "at /events/0/knob/1: expected a number"},
      {"empty tap", R"({"events": [{"t": 1, "tap": ""}]})",
       "at /events/0/tap: expected the tapped object's path or name"},
      {"tap not text", R"({"events": [{"t": 1, "tap": 4}]})",
       "at /events/0/tap: expected the tapped object's path or name"},
      {"knob past its travel", R"({"events": [{"t": 1, "knob": [0, 151]}]})",
       "at /events/0/knob/1: expected a number from -150 to 150, not 151"},
      {"knob past a float", R"({"events": [{"t": 1, "knob": [1e39, 0]}]})",
       "at /events/0/knob/0: expected a number from -150 to 150, not 1e+39"},
      {"knob diagonal past its travel", R"({"events": [{"t": 1, "knob": [150, 150]}]})",
       "at /events/0/knob: the knob goes at most 150 from its centre (a full drag); [150, 150] is 212.132 away"},
      {"pointer off the top left", R"({"events": [{"t": 1, "pointer": "down", "at": [-5, 10]}]})",
       "at /events/0/at/0: expected a number from 0 to 100000, not -5"},
      {"pointer past a float", R"({"events": [{"t": 1, "pointer": "down", "at": [10, 1e39]}]})",
       "at /events/0/at/1: expected a number from 0 to 100000, not 1e+39"},
  };
  for (const BadScript& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      InputScript::parse(Json::parse(c.script), "input.json");
      // Reached only when parse returned without throwing. ADD_FAILURE is not fatal, so the rows
      // after this one still run.
      ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("input.json: ") + c.message);
    }
  }
}

TEST(InputScript, ASyntaxErrorNamesLineAndColumn) {
  try {
    InputScript::readFile(fixture("bad_script_syntax.json"));
    ADD_FAILURE() << "accepted";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              "tests/app/fixtures/bad_script_syntax.json:3:21: syntax error while parsing object - unexpected "
              "string literal; expected '}'");
  }
}

TEST(InputScript, EventsAreFedInFileOrderOnceTheirTimeHasCome) {
  InputScript script = InputScript::parse(Json::parse(R"({"events": [
      {"t": 0, "pointer": "down", "at": [10, 20]},
      {"t": 0.5, "knob": [150, 0]},
      {"t": 0.5, "tap": "A"},
      {"t": 0.5, "tap": "B"},
      {"t": 1, "pointer": "up"}]})"),
                                          "input.json");
  Input input;
  // applyDue hands the events to Input, and the queries follow beginFrame. The script must be
  // applied first for the press to show in the frame that begins next.
  script.applyDue(0.0, input);  // due at once
  input.beginFrame();
  EXPECT_TRUE(input.pointerPressed());
  EXPECT_EQ(input.pointerPosition(), Vec2(10, 20));
  // applied() is a running total over all calls, not the count of the last one: 1 here, then 4,
  // then 5.
  EXPECT_EQ(script.applied(), 1u);
  // 29 frames in, a hair short of 0.5 s: nothing more yet.
  script.applyDue(29.0f / 60.0f, input);
  EXPECT_EQ(script.applied(), 1u);
  // Frame 30's time is the sum of 30 float frame lengths, which is 0.5 to within rounding.
  double time = 0.0;
  // The sum is a double but each term is a float: 1.0f / 60.0f is about 0.0166666675, so thirty of
  // them come to about 0.50000003, not exactly 0.5. The events at 0.5 must be due at such a sum.
  for (int i = 0; i < 30; ++i) time += 1.0f / 60.0f;
  script.applyDue(time, input);
  // One call delivers everything that is due: the knob and both taps share t 0.5, which takes the
  // total from 1 to 4, while the release at 1 waits.
  EXPECT_EQ(script.applied(), 4u);
  input.beginFrame();
  EXPECT_EQ(input.knob(), Vec2(150, 0));
  // The taps are compared as a list, so order counts: A stands before B in the file, and their
  // equal times must not swap them.
  auto taps = input.takeTaps();
  EXPECT_EQ(std::vector<std::string>(taps.begin(), taps.end()), (std::vector<std::string>{"A", "B"}));
  // A release without "at" leaves the pointer where it was.
  script.applyDue(5.0, input);
  // The call above passed 5.0 although the release is timed at 1: an event whose time is long past
  // is still delivered, not dropped.
  input.beginFrame();
  EXPECT_TRUE(input.pointerReleased());
  EXPECT_EQ(input.pointerPosition(), Vec2(10, 20));
  EXPECT_EQ(script.applied(), 5u);
}

// Runs a scene with an InputRecorder on Panel/Button for `frames` frames with the script.
InputRecorder& runRecorder(TempDir& dir, std::unique_ptr<Runner>& runner, const std::filesystem::path& script,
                           uint64_t frames, std::ostringstream& out, std::ostringstream& err, HeadlessFrames& source) {
  // The save lies in the caller's TempDir, so two calls with the same `dir` use the same
  // progress.db.
  RunOptions options;
  options.scene = fixture("recorder.json");
  options.save = dir / "progress.db";
  options.frames = frames;
  options.input = script;
  // The old Runner is destroyed before the new one is built. With make_unique alone the second
  // would be constructed while the first still existed, both set to the same save file when the
  // caller reuses `dir`.
  runner.reset();
  runner = std::make_unique<Runner>(options, out, err);
  runner->prepare(source);
  runner->run();
  runner->finish();
  // The reference points into the scene held by `runner`, so it lasts only until that runner is
  // reset or destroyed, which the next call with the same `runner` does. The scene must contain an
  // InputRecorder, since the result of findFirst is dereferenced.
  return *runner->scenes().current()->findFirst<InputRecorder>();
}

TEST(InputScript, TheRunnerFeedsEachEventToTheFrameItIsTimedFor) {
  TempDir dir;
  std::unique_ptr<Runner> runner;
  std::ostringstream out, err;
  HeadlessFrames source;
  // At 60 frames a second, 150 frames cover 2.5 s, so 30 frames follow the tap at 2 s. The lists
  // are compared whole, and an event reported again in a later frame would show as an extra entry.
  // An entry in `knobs` is the frame, then the offset's x and y; three entries for 150 frames mean
  // that changes are noted, not frames.
  InputRecorder& rec = runRecorder(dir, runner, fixture("script.json"), 150, out, err, source);
  // 0.5 s is frame 30, 1 s frame 60, 1.5 s frame 90, 2 s frame 120.
  EXPECT_EQ(rec.presses, std::vector<int32_t>{30});
  EXPECT_EQ(rec.releases, std::vector<int32_t>{90});
  EXPECT_EQ(rec.taps, std::vector<int32_t>{120});
  // The knob reads zero again once the finger is up.
  EXPECT_EQ(rec.knobs, (std::vector<Vec3>{{30, 150, 0}, {60, 0, -75}, {90, 0, 0}}));
  EXPECT_EQ(runner->input().pointerPosition(), Vec2(200, 400));
}

TEST(InputScript, APressAndReleaseInOneFrameCountBoth) {
  TempDir dir;
  writeText(dir / "quick.json", R"({"events": [{"t": 0.25, "pointer": "down"}, {"t": 0.26, "pointer": "up"}]})");
  std::unique_ptr<Runner> runner;
  std::ostringstream out, err;
  HeadlessFrames source;
  // 0.25 s is frame 15 and 0.26 s falls within frame 16.
  InputRecorder& rec = runRecorder(dir, runner, dir / "quick.json", 20, out, err, source);
  EXPECT_EQ(rec.presses, std::vector<int32_t>{15});
  // 0.26 × 60 = 15.6, so the release is not yet due at frame 15 and goes to frame 16, the first
  // whose time has reached it.
  EXPECT_EQ(rec.releases, std::vector<int32_t>{16});

  // With both events at 0.25 the pointer goes down and up before frame 15 begins. Input has to
  // keep both edges for that frame; if only the final state counted, the press would be lost.
  writeText(dir / "same.json", R"({"events": [{"t": 0.25, "pointer": "down"}, {"t": 0.25, "pointer": "up"}]})");
  // This call resets `runner`, and with it goes the scene that `rec` refers to, so the checks on
  // `rec` must stay above it.
  InputRecorder& same = runRecorder(dir, runner, dir / "same.json", 20, out, err, source);
  EXPECT_EQ(same.presses, std::vector<int32_t>{15});
  EXPECT_EQ(same.releases, std::vector<int32_t>{15});
}

TEST(InputScript, TheProgramRefusesABadScriptWithExitCode2) {
  TempDir dir;
  writeText(dir / "bad.json", R"({"events": [{"t": 1, "pointer": "down"}, {"t": 0.5, "pointer": "up"}]})");
  HeistRun run = runHeist({"--headless", "--frames", "1", "--input", (dir / "bad.json").string()}, dir);
  EXPECT_EQ(run.exitCode, 2);
  // The whole error output is compared, newline included, so one extra line of output would fail
  // the test.
  EXPECT_EQ(run.err, "heist: --input: " + (dir / "bad.json").string() +
                         ": at /events/1/t: times must not go backwards (the event before is at 1)\n");

  HeistRun missing = runHeist({"--headless", "--frames", "1", "--input", (dir / "none.json").string()}, dir);
  EXPECT_EQ(missing.exitCode, 2);
  // A file that is not there gets a slightly different form: its path follows "--input" directly,
  // while a mistake inside a file puts a colon between the two.
  EXPECT_EQ(missing.err, "heist: --input " + (dir / "none.json").string() + ": no such file\n");
}

// Through the program: every kind of bad script is exit code 2 and one line naming the file and the place,
// also what only the scene can tell (a tap on nothing) and what only the parser sees (a number past it).
TEST(InputScript, TheProgramRefusesEachBadScriptWithTheFileAndPlace) {
  TempDir dir;
  const struct {
    const char* what;
    const char* script;
    // The text is joined straight to the path, so it brings its own colon. A parser error adds
    // line and column: the 1 of 1e400 is the 19th character of its script, hence ":1:19". That
    // number is too large even for a double and stops the parsing, while -1e39 fits a double and
    // gets as far as the knob's range check.
    const char* message;  // after "heist: --input: FILE"
  } cases[] = {
      // By path, by name, and a template's copy to come are all fine; the third names nothing.
      {"a tap on no object",
       R"({"events": [{"t": 0.5, "tap": "House3/Popup/Button"}, {"t": 0.5, "tap": "Police"},
                      {"t": 1, "tap": "House3/Nothing"}]})",
       ": at /events/2/tap: no object of the scene \"plain\" has the path or name \"House3/Nothing\""},
      {"a time past the parser", R"({"events": [{"t": 1e400, "pointer": "down"}]})",
       ":1:19: the number 1e400 is too large"},
      {"a knob past a float", R"({"events": [{"t": 1, "knob": [0, -1e39]}]})",
       ": at /events/0/knob/1: expected a number from -150 to 150, not -1e+39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(dir / "bad.json", c.script);
    // With --frames 1 the tap timed at 1 s would not come due during the run, so its refusal has
    // to come from checking the whole script beforehand. --dump is given so that the test can tell
    // whether a run took place.
    HeistRun run = runHeist({"--headless", "--frames", "1", "--scene", fixture("plain.json"), "--input",
                             (dir / "bad.json").string(), "--dump", (dir / "dump.json").string()},
                            dir);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "heist: --input: " + (dir / "bad.json").string() + c.message + "\n");
    EXPECT_EQ(readText(dir / "dump.json"), "") << "no run, so no dump";
    // std::filesystem::remove returns false for a file that does not exist instead of throwing, so
    // this works with or without a dump. It keeps one row's dump from being read in the next.
    std::filesystem::remove(dir / "dump.json");
  }
}

}  // namespace
}  // namespace heist::test
