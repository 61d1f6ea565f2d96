// Timed routines and delayed calls: the frame each falls due in, the order inside a frame, and their end
// with their behaviour.
#include <functional>

#include "scene_fixture.h"
#include "test_kinds.h"

namespace heist::test {
namespace {

using Log = std::vector<std::string>;

// Routines and delayed calls leave marks of the form label@frame in the hook log, and the tests
// compare those marks with the frames expected. The fixture loads a scene and empties the log, a
// plan starts its waits at frame 0, the frames run, and the marks are then picked out from the
// ordinary hook entries. The last tests end the behaviour or the scene before a wait falls due, or
// call an operation by an unknown name.
void note(Scene& s, const std::string& label) {
  hookLog().push_back(label + "@" + std::to_string(s.time().frameCount));
}

// The label is taken by value so that the suspended coroutine keeps its own copy; a reference to
// the caller's temporary would dangle once the wait is over. A wait of 0 still suspends, giving
// z@1 and not z@0.
Routine afterSeconds(Scene* s, std::string label, double wait) {
  co_await seconds(wait);
  note(*s, label);
}

// The second wait counts from the moment the first one ends: 0.1 s and 0.1 s give frames 6 and 12.
Routine twoWaits(Scene* s, std::string label, double first, double second) {
  co_await seconds(first);
  note(*s, label + "1");
  co_await seconds(second);
  note(*s, label + "2");
}

Routine afterRealMs(Scene* s, std::string label, double ms) {
  co_await realMilliseconds(ms);
  note(*s, label);
}

Routine afterNextFrame(Scene* s, std::string label) {
  co_await nextFrame();
  note(*s, label);
}

// The co_return is what makes this a coroutine, as it has no wait. Its body runs inside
// startRoutine, hence the mark at frame 0.
Routine immediate(Scene* s, std::string label) {
  note(*s, label);
  co_return;
}

class Timing : public SceneFixture {
 protected:
  // The reference belongs to the scene loaded here, so it must not be used after another load or
  // once its object is gone.
  Recorder& owner() {
    Scene& s = load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
                                    {"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]})");
    // Drops the create and start entries of the load.
    hookLog().clear();
    return *s.find("A")->get<Recorder>();
  }
  // Only what the routines and calls wrote, not the frame hooks.
  Log timed() {
    Log out;
    // Hook entries such as "a:frame" hold no '@', which is what tells the two sorts apart.
    for (auto& e : hookLog())
      if (e.find('@') != std::string::npos) out.push_back(e);
    return out;
  }
};

struct Case {
  const char* name;
  std::function<void(Recorder&, Scene&)> plan;  // run at game time 0, after the load
  int frames;
  // An empty list means that no mark may appear in any of the frames run.
  Log expected;
};

class TimingTable : public Timing, public ::testing::WithParamInterface<Case> {};

TEST_P(TimingTable, FallsDueWhereExpected) {
  // This has to come before scene() is asked for, since it loads the scene that the plan works on.
  Recorder& a = owner();
  GetParam().plan(a, scene());
  // Most cases run on past the due frame, 40 frames for a wait due at 30, so a second firing would
  // show up too.
  frames(GetParam().frames);
  EXPECT_EQ(timed(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, TimingTable,
    ::testing::Values(
        // Frames are 1/60 s: half a second is frame 30, a tenth frame 6.
        Case{"HalfSecond", [](Recorder& a, Scene& s) { a.startRoutine(afterSeconds(&s, "r", 0.5)); }, 40, {"r@30"}},
        Case{"DelayedCall", [](Recorder& a, Scene&) { a.invoke("Ping", 0.5f); }, 40, {"a:ping@30"}},
        // Equal due times: the wait that began first goes first.
        Case{"RoutineBeforeCall",
             [](Recorder& a, Scene& s) {
               a.startRoutine(afterSeconds(&s, "r", 0.5));
               a.invoke("Ping", 0.5f);
             },
             40,
             {"r@30", "a:ping@30"}},
        Case{"CallBeforeRoutine",
             [](Recorder& a, Scene& s) {
               a.invoke("Ping", 0.5f);
               a.startRoutine(afterSeconds(&s, "r", 0.5));
             },
             40,
             {"a:ping@30", "r@30"}},
        // Earlier due times first, whatever the start order.
        Case{"EarlierFirst",
             [](Recorder& a, Scene& s) {
               a.startRoutine(afterSeconds(&s, "late", 0.5));
               // Begun second but due at 15 frames, so it overtakes the routine due at 30.
               a.invoke("Ping", 0.25f);
             },
             40,
             {"a:ping@15", "late@30"}},
        Case{"TwoWaitsChain",
             [](Recorder& a, Scene& s) { a.startRoutine(twoWaits(&s, "w", 0.1, 0.1)); },
             20,
             {"w1@6", "w2@12"}},
        Case{"ZeroWaitIsNextFrame",
             [](Recorder& a, Scene& s) { a.startRoutine(afterSeconds(&s, "z", 0.0)); },
             3,
             {"z@1"}},
        Case{"NextFrame", [](Recorder& a, Scene& s) { a.startRoutine(afterNextFrame(&s, "n")); }, 3, {"n@1"}},
        Case{"RunsAtOnceUntilItsFirstWait",
             [](Recorder& a, Scene& s) { a.startRoutine(immediate(&s, "i")); },
             1,
             {"i@0"}},
        // Headless, real time follows game time: 3000 ms is frame 180.
        Case{"RealMilliseconds",
             [](Recorder& a, Scene& s) { a.startRoutine(afterRealMs(&s, "ms", 3000)); },
             200,
             {"ms@180"}},
        Case{"Stopped",
             [](Recorder& a, Scene& s) {
               // The routine is already suspended in its wait when the id comes back, so the stop
               // reaches it halfway through.
               RoutineId id = a.startRoutine(afterSeconds(&s, "r", 0.5));
               a.stopRoutine(id);
             },
             40,
             {}},
        Case{"CallCancelled",
             [](Recorder& a, Scene&) {
               a.invoke("Ping", 0.5f);
               a.cancelInvoke("Ping");
             },
             40,
             {}}),
    [](auto& info) { return info.param.name; });

TEST_F(Timing, EndWithTheirBehaviour) {
  Recorder& a = owner();
  a.startRoutine(afterSeconds(&scene(), "r", 0.5));
  a.invoke("Ping", 0.5f);
  // Destroying only queues the object until the frame ends, which is still well before both waits
  // fall due at frame 30.
  scene().destroy(a.object());
  frames(40);
  EXPECT_EQ(timed(), Log{});
}

TEST_F(Timing, EndWithTheirScene) {
  Recorder& a = owner();
  a.startRoutine(afterSeconds(&scene(), "r", 0.5));
  a.invoke("Ping", 0.5f);
  // The waits began in the scene replaced here, and the frames below run in the new one; neither
  // may carry over.
  load(R"({"objects": []})");
  frames(40);
  EXPECT_EQ(timed(), Log{});
}

TEST_F(Timing, UnknownOperationIsAnErrorWhereItIsCalled) {
  Recorder& a = owner();
  try {
    // The misspelt name is refused by the call itself, not a second later when it would fall due.
    a.invoke("Pnig", 1.0f);
    FAIL() << "expected an error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "Recorder has no operation named \"Pnig\" to call by name (declare it with .operation(...))");
  }
  // The refused call left nothing pending, and a valid one counts as pending at once, before any
  // frame has run.
  EXPECT_FALSE(a.isInvoking("Ping"));
  a.invoke("Ping", 1.0f);
  EXPECT_TRUE(a.isInvoking("Ping"));
}

}  // namespace
}  // namespace heist::test
