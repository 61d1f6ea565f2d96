// Animation controllers and clip players: parameters, the built-in show and pulse state, clips timed in
// game time and advanced by the loop, and the errors for names that do not exist.
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/scene/load_context.h"
#include "platform/ui/animator.h"
#include "platform/ui/clip_player.h"
#include "ui_fixture.h"

namespace heist::test {
namespace {

// Most tests below load this one scene, and their frame counts come from its times: at 60 frames a
// second the fade takes 15 frames, the pulse 30 and the Finish clips 24. "go" is a boolean on
// Prompt and a trigger on Income, so one name exercises both kinds. Finish starts inactive and at
// zero scale, which lets a clip's "visible" and "scale" show their effect from nothing.
const char* kScene = R"({"objects": [
  {"name": "Prompt", "components": [{"type": "Animator", "parameters": {"go": false}, "fadeSeconds": 0.25}]},
  {"name": "Income", "components": [{"type": "Animator", "parameters": {"go": "trigger"}, "pulseSeconds": 0.5}]},
  {"name": "Finish", "active": false, "scale": [0, 0, 0], "components": [{"type": "ClipPlayer", "clips": [
    {"name": "FinishOpen",  "length": 0.4, "visible": true,  "scale": {"from": [0, 0, 0], "to": [1, 1, 1]}},
    {"name": "FinishClose", "length": 0.4, "visible": false, "scale": {"from": [1, 1, 1], "to": [0, 0, 0]}}]}]},
  {"name": "Light", "components": [{"type": "ClipPlayer", "clips": [
    {"name": "Blink", "length": 1, "loop": true, "autoPlay": true, "position": {"from": [0, 2, 0], "to": [0, 4, 0]}}]}]}
], "templates": [
  {"name": "BlinkingTemplate", "components": [{"type": "ClipPlayer", "clips": [
    {"name": "Blink", "length": 1, "loop": true, "autoPlay": true, "position": {"from": [0, 2, 0], "to": [0, 4, 0]}}]}]}
]})";

// Gives the message of the std::logic_error that `f` throws, so a test can look for several parts
// of it. Any other exception type passes through and fails the test.
template <class F>
std::string logicError(F&& f) {
  try {
    f();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  // Without an error the text is empty, so every search for a part of the message then fails in
  // the caller.
  return "";
}

// No frame runs here on purpose: the end of a frame would take a set trigger for a pulse, and
// these checks would no longer see what the calls themselves did.
TEST_F(UIFixture, AnimatorParametersSetAndRead) {
  load(kScene);
  auto* prompt = object("Prompt").get<Animator>();
  auto* income = object("Income").get<Animator>();
  EXPECT_FALSE(prompt->getBool("go"));
  prompt->setBool("go", true);
  EXPECT_TRUE(prompt->getBool("go"));
  EXPECT_TRUE(prompt->hasBool("go"));
  EXPECT_FALSE(prompt->hasTrigger("go"));

  EXPECT_FALSE(income->isTriggerSet("go"));
  income->setTrigger("go");
  EXPECT_TRUE(income->isTriggerSet("go"));
  income->resetTrigger("go");
  // Consuming reports whether the trigger was set and clears it, so it gives false after a reset
  // and true after the next set.
  EXPECT_FALSE(income->consumeTrigger("go"));
  income->setTrigger("go");
  EXPECT_TRUE(income->consumeTrigger("go"));
  EXPECT_FALSE(income->isTriggerSet("go"));
}

// The message has to name the object, the name asked for and the parameters that do exist with
// their kind. Using a name as the wrong kind is an error too, in both directions.
TEST_F(UIFixture, AnimatorNamesThatDoNotExistAreErrorsAtTheCall) {
  load(kScene);
  auto* prompt = object("Prompt").get<Animator>();
  auto* income = object("Income").get<Animator>();
  std::string m = logicError([&] { prompt->setBool("og", true); });
  EXPECT_NE(m.find("\"Prompt\""), std::string::npos) << m;
  EXPECT_NE(m.find("\"og\""), std::string::npos) << m;
  EXPECT_NE(m.find("go (boolean)"), std::string::npos) << m;
  m = logicError([&] { income->setBool("go", true); });  // "go" is a trigger there
  EXPECT_NE(m.find("as a trigger"), std::string::npos) << m;
  m = logicError([&] { prompt->setTrigger("go"); });
  EXPECT_NE(m.find("as a boolean"), std::string::npos) << m;
}

TEST_F(UIFixture, ShownFollowsTheBooleanGoOverTheFade) {
  load(kScene);
  auto* prompt = object("Prompt").get<Animator>();
  EXPECT_FALSE(prompt->shown());
  EXPECT_EQ(prompt->showAmount(), 0.0f);  // at rest as authored
  prompt->setBool("go", true);
  EXPECT_TRUE(prompt->shown());
  frames(6);  // 0.1 s of a 0.25 s fade
  EXPECT_NEAR(prompt->showAmount(), 0.4f, 1e-4f);
  // Together 36 frames, 0.6 s, well past the 0.25 s fade. The exact comparison holds because the
  // amount stops at 1 rather than running over.
  frames(30);
  EXPECT_EQ(prompt->showAmount(), 1.0f);
  prompt->setBool("go", false);
  // 3 frames are 0.05 s, a fifth of the fade, so the amount falls from 1 to 0.8. It moves back
  // from where it stood and does not jump to 0.
  frames(3);
  EXPECT_NEAR(prompt->showAmount(), 0.8f, 1e-4f);
  // A controller with no boolean "go" is always shown.
  EXPECT_TRUE(object("Income").get<Animator>()->shown());
}

// shown() reads the boolean "go" it found when its parameters were set: it must follow the parameters
// the controller has now, after a copy and after they are read anew (the inspector writes them so).
TEST_F(UIFixture, ShownFollowsTheParametersTheControllerHasNow) {
  load(R"({"objects": [], "templates": [
    {"name": "Icon", "components": [{"type": "Animator", "parameters": {"go": true, "pop": "trigger"}}]}]})");
  GameObject* tmpl = nullptr;
  // The scene's object list holds templates as well, so the template is found by walking it.
  for (auto& o : scene().objects())
    if (o->name() == "Icon") tmpl = o.get();
  ASSERT_NE(tmpl, nullptr);
  Animator& original = *tmpl->get<Animator>();
  Animator& copy = *scene().instantiate(*tmpl).get<Animator>();
  copy.setBool("go", false);
  EXPECT_FALSE(copy.shown());
  EXPECT_TRUE(original.shown()) << "the copy has its own \"go\"";
  original.setBool("go", false);
  copy.setBool("go", true);
  EXPECT_TRUE(copy.shown());
  EXPECT_FALSE(original.shown());

  // What one read of "parameters" should leave behind: whether it succeeds, whether a boolean "go"
  // exists afterwards, and what shown() then says.
  struct Case {
    const char* parameters;
    bool readable;
    bool hasGo;
    bool shown;
  };
  // All cases are read into the same copy in turn, so each also proves that the read before it
  // left nothing over. The last one follows a case with "go": true, yet has no "go": the read
  // stops at "bad", before it reaches that name. The JSON library hands out keys in alphabetical
  // order, so "bad" comes before "go" and "go" before "zap", whatever order the text has.
  const Case cases[] = {
      {R"({"go": false})", true, true, false},
      {R"({"pop": "trigger"})", true, false, true},           // no "go": always shown
      {R"({"go": "trigger"})", true, false, true},            // a trigger "go" is not what shown follows
      {R"({"go": true, "zap": "bool"})", false, true, true},  // the names read before the bad one stand
      {R"({"bad": 1, "go": false})", false, false, true},
  };
  // Reads go through the field's own description, the same way in as the inspector's, rather than
  // through a setter.
  const FieldInfo* field = Animator::staticType().findField("parameters");
  ASSERT_NE(field, nullptr);
  for (const Case& c : cases) {
    LoadContext ctx("inspector");
    bool threw = false;
    try {
      field->read(copy, nlohmann::json::parse(c.parameters), ctx);
    } catch (const LoadError&) {
      threw = true;
    }
    EXPECT_EQ(threw, !c.readable) << c.parameters;
    EXPECT_EQ(copy.hasGo(), c.hasGo) << c.parameters;
    // The remembered "go" and a lookup by name must agree, also after a read that failed halfway.
    EXPECT_EQ(copy.hasGo(), copy.hasBool("go")) << c.parameters;
    EXPECT_EQ(copy.shown(), c.shown) << c.parameters;
    // Only with a boolean "go" can the value be flipped, since setBool() throws for a name that is
    // missing or a trigger. The flip shows that shown() follows the value setBool() writes now,
    // not one from before the read.
    if (c.hasGo) {
      copy.setBool("go", !c.shown);
      EXPECT_EQ(copy.shown(), !c.shown) << c.parameters << ": set after the read";
    }
  }
  EXPECT_FALSE(original.shown()) << "reading the copy's parameters leaves the original's alone";
  // The last read left no trigger; one read in again pulses when set.
  LoadContext ctx("inspector");
  field->read(copy, nlohmann::json::parse(R"({"go": true, "pop": "trigger"})"), ctx);
  copy.setTrigger("pop");
  frames(1);
  EXPECT_TRUE(copy.pulsing());
  EXPECT_EQ(copy.lastPulse(), "pop");
}

// A set trigger waits until the end of the frame, which leaves game code the chance to consume it
// first. Only then does the pulse take it and start from progress 0.
TEST_F(UIFixture, TriggerStartsAPulseAtTheEndOfTheFrame) {
  load(kScene);
  auto* income = object("Income").get<Animator>();
  income->setTrigger("go");
  EXPECT_FALSE(income->pulsing());
  frames(1);
  EXPECT_TRUE(income->pulsing());
  EXPECT_FALSE(income->isTriggerSet("go"));  // taken by the pulse
  EXPECT_EQ(income->lastPulse(), "go");
  EXPECT_EQ(income->pulseCount(), 1u);
  EXPECT_NEAR(income->pulseProgress(), 0.0f, 1e-6f);
  frames(15);  // 0.25 s of 0.5
  EXPECT_NEAR(income->pulseProgress(), 0.5f, 1e-3f);
  // 35 frames since the start, past the pulse's 30. Progress then rests at 1 instead of going back
  // to 0.
  frames(20);
  EXPECT_FALSE(income->pulsing());
  EXPECT_EQ(income->pulseProgress(), 1.0f);
  // Consumed by game code before the frame ends: no pulse.
  income->setTrigger("go");
  // The count stays at 1 from the first pulse, which tells "no new pulse" apart from one that has
  // already ended.
  income->consumeTrigger("go");
  frames(1);
  EXPECT_EQ(income->pulseCount(), 1u);
}

// Checks fall on frames 23 and 25, either side of the clip's end at frame 24, so rounding in the
// summed frame times cannot decide the outcome.
TEST_F(UIFixture, ClipPlaysForItsLengthInGameTime) {
  load(kScene);
  GameObject& panel = object("Finish");
  auto* player = panel.get<ClipPlayer>();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->currentClip(), "");
  EXPECT_FALSE(panel.activeSelf());

  player->play("FinishOpen");
  EXPECT_TRUE(panel.activeSelf());  // "visible": true shows it as the clip starts
  EXPECT_TRUE(player->isPlaying("FinishOpen"));
  EXPECT_EQ(player->currentClip(), "FinishOpen");
  frames(12);  // 0.2 s of 0.4
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(panel.localScale().x, 0.5f, 1e-3f);
  frames(11);  // 0.383 s
  EXPECT_TRUE(player->isPlaying());
  frames(2);  // 0.417 s
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(panel.localScale(), Vec3(1.0f));
  EXPECT_EQ(player->currentClip(), "FinishOpen");  // still named after it ended
  // The time is held at the clip's length, although 25 frames add up to 0.417 s.
  EXPECT_FLOAT_EQ(player->clipTime(), 0.4f);

  player->play("FinishClose");
  frames(12);
  // Halfway through, the panel must still be active: hiding it at the start would make the closing
  // movement invisible.
  EXPECT_TRUE(panel.activeSelf());
  frames(13);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(panel.activeSelf());  // "visible": false hides it when the clip ends
  EXPECT_EQ(panel.localScale(), Vec3(0.0f));
  EXPECT_EQ(player->plays(), 2u);
}

TEST_F(UIFixture, ClipThatIsStoppedKeepsWhatItReached) {
  load(kScene);
  GameObject& panel = object("Finish");
  auto* player = panel.get<ClipPlayer>();
  player->play("FinishOpen");
  frames(6);
  player->stop();
  float reached = panel.localScale().x;
  // 30 frames would carry a clip that still ran past its end and to full scale, so an unchanged
  // scale shows that stop() really halted it. It neither rewinds nor jumps to the end.
  frames(30);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(panel.localScale().x, reached);
  EXPECT_NEAR(player->clipTime(), 0.1f, 1e-3f);
}

TEST_F(UIFixture, LoopingClipPlaysOnFromTheStartUntilStopped) {
  load(kScene);
  GameObject& light = object("Light");
  auto* player = light.get<ClipPlayer>();
  EXPECT_TRUE(player->isPlaying("Blink"));  // autoPlay
  // The time wraps at the clip's length: 1.5 s becomes 0.5 s, and y is halfway from 2 to 4, at 3.
  frames(90);                               // 1.5 s into a 1 s loop
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->clipTime(), 0.5f, 1e-3f);
  EXPECT_NEAR(light.localPosition().y, 3.0f, 1e-2f);
  player->stop();
  EXPECT_FALSE(player->isPlaying());
}

// A template must stay as authored, or later copies would start from wherever its clip had moved
// it. Its y would be at least 2 had the clip ever been applied.
TEST_F(UIFixture, AutoPlayStartsCopiesButNotTheTemplate) {
  load(kScene);
  GameObject* tmpl = nullptr;
  for (auto& o : scene().objects())
    if (o->name() == "BlinkingTemplate") tmpl = o.get();
  ASSERT_NE(tmpl, nullptr);
  EXPECT_FALSE(tmpl->get<ClipPlayer>()->isPlaying());
  frames(30);
  EXPECT_EQ(tmpl->localPosition(), Vec3(0.0f));  // never moved by its clip
  GameObject& copy = scene().instantiate(*tmpl);
  EXPECT_TRUE(copy.get<ClipPlayer>()->isPlaying("Blink"));
  // No frame has run since the copy was made, so the track's "from" value is applied as soon as
  // the clip starts.
  EXPECT_NEAR(copy.localPosition().y, 2.0f, 1e-6f);
}

TEST_F(UIFixture, PlayingAClipThePlayerDoesNotHaveIsAnErrorAtTheCall) {
  load(kScene);
  auto* player = object("Finish").get<ClipPlayer>();
  std::string m = logicError([&] { player->play("FinishOpn"); });
  EXPECT_NE(m.find("\"Finish\""), std::string::npos) << m;
  EXPECT_NE(m.find("no clip \"FinishOpn\" (its clips: \"FinishOpen\", \"FinishClose\")"), std::string::npos) << m;
  // The failed call changes nothing: no clip starts, and the panel is not shown.
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(object("Finish").activeSelf());
}

// One scene that must not load. `name` becomes part of the test's name, so it has to be unique and
// made of letters and digits; `path` and `reason` are pieces of text the error must contain.
struct BadScene {
  const char* name;
  const char* json;
  const char* path;
  const char* reason;
};

// UIFixture is a plain fixture, so the parameter comes from a second base, not from TestWithParam.
class BadAnimationScene : public UIFixture, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadAnimationScene, FailsWithPathAndReason) {
  std::string message = loadError(GetParam().json);
  EXPECT_NE(message.find("test.json: at "), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().path), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
}

// Wraps a clip list in the smallest scene around it. The pieces join as adjacent string literals,
// so `list` must be a literal itself, and the commas inside a raw string do not split the macro's
// argument.
#define CLIPS(list) R"({"objects": [{"components": [{"type": "ClipPlayer", "clips": )" list "}]}]}"

// Paths point at the place to correct: for a duplicate name or a second autoPlay that is the later
// clip, clips/1, and for a missing key the clip that lacks it.
INSTANTIATE_TEST_SUITE_P(
    Animation, BadAnimationScene,
    ::testing::Values(
        BadScene{
            "ParameterKind", R"({"objects": [{"components": [{"type": "Animator", "parameters": {"go": "bool"}}]}]})",
            "/objects/0/components/0/parameters/go", "a boolean (its value at start: true or false) or \"trigger\""},
        BadScene{"ParametersNotAnObject",
                 R"({"objects": [{"components": [{"type": "Animator", "parameters": ["go"]}]}]})",
                 "/objects/0/components/0/parameters", "expected parameters"},
        BadScene{"DuplicateClip", CLIPS(R"([{"name": "A", "length": 1}, {"name": "A", "length": 2}])"),
                 "/objects/0/components/0/clips/1/name", "two clips are named \"A\""},
        BadScene{
            "TwoAutoPlays",
            CLIPS(R"([{"name": "A", "length": 1, "autoPlay": true}, {"name": "B", "length": 1, "autoPlay": true}])"),
            "/objects/0/components/0/clips/1/autoPlay", "\"A\" already plays automatically"},
        BadScene{"ZeroLength", CLIPS(R"([{"name": "A", "length": 0}])"), "/objects/0/components/0/clips/0/length",
                 "above 0"},
        BadScene{"MissingLength", CLIPS(R"([{"name": "A"}])"), "/objects/0/components/0/clips/0", "needs a \"length\""},
        BadScene{"MissingName", CLIPS(R"([{"length": 1}])"), "/objects/0/components/0/clips/0", "needs a \"name\""},
        BadScene{"UnknownClipKey", CLIPS(R"([{"name": "A", "length": 1, "rotation": 5}])"),
                 "/objects/0/components/0/clips/0/rotation", "not \"rotation\""},
        BadScene{"BadTrack", CLIPS(R"([{"name": "A", "length": 1, "scale": [1, 1, 1]}])"),
                 "/objects/0/components/0/clips/0/scale", "{\"from\": [x, y, z], \"to\": [x, y, z]}"},
        BadScene{"BadTrackValue", CLIPS(R"([{"name": "A", "length": 1, "scale": {"from": [1, 1], "to": [1, 1, 1]}}])"),
                 "/objects/0/components/0/clips/0/scale/from", "a list of 3 numbers"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heist::test
