// The order in which behaviours hear their hooks: on a scene load, for objects activated later, for
// copies made during a frame, and for destroyed objects.
#include "scene_fixture.h"
#include "test_kinds.h"

namespace heist::test {
namespace {

using Log = std::vector<std::string>;

class Lifecycle : public SceneFixture {};

TEST_F(Lifecycle, LoadCreatesAllThenStartsAll) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
    {"name": "B", "components": [{"type": "Recorder", "label": "b"}]},
    {"name": "C", "active": false, "components": [{"type": "Recorder", "label": "c"}]}
  ]})");
  EXPECT_EQ(hookLog(), (Log{"a:create", "b:create", "a:start", "b:start"}));
}

struct FrameCase {
  const char* name;
  int frames;
  Log expected;  // after the load's create/start
};

class FrameOrder : public SceneFixture, public ::testing::WithParamInterface<FrameCase> {};

// At 1/60 s frames and 0.02 s steps the first step falls in the second frame, and each frame's steps
// come before its frame hooks.
TEST_P(FrameOrder, StepsThenFrames) {
  load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  hookLog().clear();
  frames(GetParam().frames);
  EXPECT_EQ(hookLog(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameOrder,
    ::testing::Values(FrameCase{"one", 1, {"a:frame"}}, FrameCase{"two", 2, {"a:frame", "a:step", "a:frame"}},
                      FrameCase{"three", 3, {"a:frame", "a:step", "a:frame", "a:step", "a:frame"}}),
    [](auto& info) { return info.param.name; });

// Kinds with one of the two hooks, among kinds with both, on one object and on several: each pass keeps
// the order the behaviours were made in, and switching a behaviour off and on again leaves its place.
TEST_F(Lifecycle, KindsWithOneHookKeepTheirPlaceInEachPass) {
  Scene& s = load(R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "label": "a"}, {"type": "StepOnly", "label": "s"}]},
    {"name": "F", "components": [{"type": "FrameOnly", "label": "f"}]},
    {"name": "B", "components": [{"type": "StepOnly", "label": "t"}, {"type": "Recorder", "label": "b"},
                                 {"type": "FrameOnly", "label": "g"}]}
  ]})");
  auto* f = s.find("F")->get<FrameOnly>();
  f->setEnabled(false);
  f->setEnabled(true);
  hookLog().clear();
  frames(2);
  EXPECT_EQ(hookLog(), (Log{"a:frame", "f:frame", "b:frame", "g:frame",  // the first frame has no step
                            "a:step", "s:step", "t:step", "b:step", "a:frame", "f:frame", "b:frame", "g:frame"}));
  hookLog().clear();
  s.destroy(*s.find("A"));
  frames(2);
  EXPECT_EQ(hookLog(), (Log{"t:step", "b:step", "f:frame", "b:frame", "g:frame", "a:destroy",  // silent once destroyed
                            "t:step", "b:step", "f:frame", "b:frame", "g:frame"}));
}

TEST_F(Lifecycle, ActivatedLaterIsCreatedAtOnceAndStartedBeforeItsFirstFrame) {
  Scene& s = load(R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
    {"name": "C", "active": false, "components": [{"type": "Recorder", "label": "c"}]}
  ]})");
  hookLog().clear();
  s.find("C")->setActive(true);
  EXPECT_EQ(hookLog(), (Log{"c:create"}));
  frames(1);
  EXPECT_EQ(hookLog(), (Log{"c:create", "c:start", "a:frame", "c:frame"}));
}

TEST_F(Lifecycle, CopyMadeDuringAFrameStartsAtTheNextFrame) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "label": "a", "spawnOnFrame": true, "spawnTemplate": "t"}]}
  ], "templates": [
    {"id": "t", "name": "T", "components": [{"type": "Recorder", "label": "t"}]}
  ]})");
  hookLog().clear();
  frames(2);
  // The copy is created inside a's frame hook, misses that pass, and is started before the next.
  EXPECT_EQ(hookLog(), (Log{"a:frame", "t:create", "t:start", "a:step", "t:step", "a:frame", "t:frame"}));
}

TEST_F(Lifecycle, TemplatesHearNothingAndAreNotFound) {
  Scene& s = load(R"({"objects": [], "templates": [
    {"id": "t", "name": "T", "components": [{"type": "Recorder", "label": "t"}]}]})");
  frames(3);
  EXPECT_TRUE(hookLog().empty());
  EXPECT_EQ(s.find("T"), nullptr);
  EXPECT_EQ(s.findFirst<Recorder>(), nullptr);
}

TEST_F(Lifecycle, DestroyedAtTheEndOfTheFrameThenSilent) {
  Scene& s = load(R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
    {"name": "B", "components": [{"type": "Recorder", "label": "b"}],
     "children": [{"name": "Kid", "components": [{"type": "Recorder", "label": "kid"}]}]}
  ]})");
  hookLog().clear();
  s.destroy(*s.find("B"));
  frames(2);
  EXPECT_EQ(hookLog(), (Log{"a:frame", "kid:destroy", "b:destroy", "a:step", "a:frame"}));
}

TEST_F(Lifecycle, DisabledBehaviourHearsNothing) {
  Scene& s = load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  s.findFirst<Recorder>()->setEnabled(false);
  hookLog().clear();
  frames(3);
  EXPECT_TRUE(hookLog().empty());
}

}  // namespace
}  // namespace heist::test

namespace heist::test {
namespace {

TEST_F(Lifecycle, SceneEndTellsEveryCreatedBehaviour) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
    {"name": "C", "active": false, "components": [{"type": "Recorder", "label": "c"}]}
  ]})");
  hookLog().clear();
  load(R"({"objects": []})");
  EXPECT_EQ(hookLog(), (std::vector<std::string>{"a:destroy"}));
}

}  // namespace
}  // namespace heist::test
