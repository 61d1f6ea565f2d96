// Interface components as scene data: fields and references read from a scene file and copied with
// templates, buttons whose calls are checked when the scene is read, the layout and taps.
#include "platform/scene/behaviour.h"
#include "platform/ui/animator.h"
#include "platform/ui/clip_player.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

namespace heist::test {

// Stands for the game controller: the operations panel buttons call, and references to UI parts.
class PanelOwner : public Behaviour {
  // The describe block below ties the JSON names to these members. The component is also placed on
  // a template, so several instances can exist in one scene, each with its own counters.
  HEIST_COMPONENT(PanelOwner)
 public:
  // Each reference is given in the scene as the id of an object and resolves to the component of
  // the asked type on it: "money" leads to the UIText on Money, "prompt" to the Animator on
  // Prompt.
  Ref<UIText> moneytext;
  Ref<UIRect> handle;
  Ref<Animator> popup;
  Ref<ClipPlayer> finishPanelAnim;
  // The operations do nothing but count, so a test can tell how often a button's call arrived and
  // at which instance.
  int continues = 0;
  int restarts = 0;
  void NewContinueButton() { ++continues; }
  void RestartGame() { ++restarts; }
};

// The strings are the names scene files use for fields and operations. Renaming one breaks the
// scenes below, and the operation names also appear word for word in the error text that the
// UnknownOperation case expects.
HEIST_REGISTER(PanelOwner) {
  return std::move(describe<PanelOwner>("PanelOwner")
                       .field("moneytext", &PanelOwner::moneytext)
                       .field("handle", &PanelOwner::handle)
                       .field("popup", &PanelOwner::popup)
                       .field("finishPanelAnim", &PanelOwner::finishPanelAnim)
                       .operation("NewContinueButton", &PanelOwner::NewContinueButton)
                       .operation("RestartGame", &PanelOwner::RestartGame));
}

// A second kind that also declares RestartGame: a button must say which one it means.
class OtherOwner : public Behaviour {
  HEIST_COMPONENT(OtherOwner)
 public:
  // Counted apart from PanelOwner's own restarts, so that a call sent to the wrong kind shows up
  // in the numbers.
  int restarts = 0;
  void RestartGame() { ++restarts; }
};

// Only RestartGame is declared here. The NamedKindLacksTheOperation case relies on this when it
// asks OtherOwner for NewContinueButton.
HEIST_REGISTER(OtherOwner) {
  return std::move(describe<OtherOwner>("OtherOwner").operation("RestartGame", &OtherOwner::RestartGame));
}

namespace {

// References go by id ("main", "finish"), while the tests look objects up by a path of names
// ("Canvas/Finish/Continue"). Main comes first and refers to objects listed after it, so loading
// has to resolve ids that it meets only later.
const char* kScene = R"({
  "objects": [
    {"id": "main", "name": "Main", "components": [
      {"type": "PanelOwner", "moneytext": "money", "handle": "knob", "popup": "prompt", "finishPanelAnim": "finish"}]},
    {"id": "canvas", "name": "Canvas", "components": [{"type": "UIRect", "fill": true}], "children": [
      {"id": "money", "name": "Money", "components": [
        {"type": "UIText", "text": "0$", "anchor": [1, 1], "pivot": [1, 1], "position": [-20, -20],
         "size": [400, 120], "fontSize": 90, "colour": "#ffd700", "align": "right"}]},
      {"id": "knob", "name": "Knob", "components": [{"type": "UIImage", "image": "circle", "size": [120, 120]}]},
      {"id": "prompt", "name": "Prompt", "components": [{"type": "Animator", "parameters": {"go": false}}]},
      {"id": "finish", "name": "Finish", "components": [
        {"type": "UIPanel", "size": [900, 900], "colour": [0, 0, 0, 0.8]},
        {"type": "ClipPlayer", "clips": [{"name": "FinishOpen", "length": 0.4, "visible": true}]}], "children": [
        {"name": "Continue", "components": [
          {"type": "UIButton", "size": [500, 160], "position": [0, -300],
           "onClick": [{"target": "main", "operation": "NewContinueButton"}]}], "children": [
          {"name": "Label", "components": [{"type": "UIText", "text": "Continue", "fill": true}]}]}]}]}
  ],
  "templates": [
    {"id": "popupTemplate", "name": "Popup", "children": [
      {"id": "popupClose", "name": "Close", "components": [
        {"type": "UIButton", "onClick": [{"target": "popupTemplate", "operation": "RestartGame"},
                                          {"target": "main", "operation": "RestartGame"}]}]}],
     "comment": "the first call reaches the copy's own PanelOwner, the second the scene's",
     "components": [{"type": "UIPanel", "size": [200, 80]}, {"type": "PanelOwner"}]}
  ]
})";

TEST_F(UIFixture, FieldsAndReferencesAreReadFromTheSceneFile) {
  load(kScene);
  auto* owner = object("Main").get<PanelOwner>();
  ASSERT_TRUE(owner->moneytext);
  EXPECT_EQ(owner->moneytext->text(), "0$");
  EXPECT_FLOAT_EQ(owner->moneytext->fontSize, 90.0f);
  EXPECT_EQ(owner->moneytext->align, UIAlign::Right);
  EXPECT_EQ(owner->moneytext->anchor, Vec2(1.0f, 1.0f));
  EXPECT_EQ(owner->moneytext->size, Vec2(400.0f, 120.0f));
  // The joystick's knob: any UI element can stand where a UIRect is asked for.
  ASSERT_TRUE(owner->handle);
  // The field is declared as a UIRect and the Knob object carries a UIImage, so the cast shows
  // that the reference holds the derived component itself.
  EXPECT_NE(dynamic_cast<UIImage*>(owner->handle.get()), nullptr);
  EXPECT_TRUE(owner->popup);
  EXPECT_TRUE(owner->finishPanelAnim);
  auto* button = object("Canvas/Finish/Continue").get<UIButton>();
  ASSERT_EQ(button->onClick.size(), 1u);
  // The scene gives the target as the id "main"; after loading the call holds the object itself,
  // and the operation stays a name.
  EXPECT_EQ(button->onClick[0].target.get(), &object("Main"));
  EXPECT_EQ(button->onClick[0].operation, "NewContinueButton");
}

// The revision tells whether the text has changed: setting the same string leaves it alone, a
// different one raises it by exactly one.
TEST_F(UIFixture, TextRevisionFollowsChanges) {
  load(kScene);
  auto* text = object("Canvas/Money").get<UIText>();
  uint32_t r = text->revision();
  text->setText("0$");
  EXPECT_EQ(text->revision(), r);
  text->setText("120$");
  EXPECT_EQ(text->text(), "120$");
  EXPECT_EQ(text->revision(), r + 1);
}

// click() reports whether the button took the click, and clicks() counts just those taken. Of the
// three attempts here one is taken and two are refused, so both counters end at 1.
TEST_F(UIFixture, ButtonCallsTheDeclaredOperation) {
  load(kScene);
  auto* owner = object("Main").get<PanelOwner>();
  auto* button = object("Canvas/Finish/Continue").get<UIButton>();
  // No entrance clip has been played, so the panel is at rest and the button answers straight
  // after loading, without a frame being run.
  EXPECT_TRUE(button->click());
  EXPECT_EQ(owner->continues, 1);
  button->interactable = false;
  EXPECT_FALSE(button->click());
  // Switched back on before the panel is hidden, so that the next refusal can come only from the
  // hidden panel.
  button->interactable = true;
  object("Canvas/Finish").setActive(false);  // a hidden panel's buttons take no clicks
  EXPECT_FALSE(button->click());
  EXPECT_EQ(owner->continues, 1);
  EXPECT_EQ(button->clicks(), 1);
}

// The input script and the autoplay tap controls by path; a tap on a button is its click.
TEST_F(UIFixture, ScriptedTapByPathClicksTheButton) {
  load(kScene);
  auto* owner = object("Main").get<PanelOwner>();
  // The tap is only noted here; the click happens while the next frame runs, which is why the
  // count is read after frames(1).
  input.tap("Canvas/Finish/Continue");
  frames(1);
  EXPECT_EQ(owner->continues, 1);
  // The same path still names the button, but a tap on it under a hidden panel must leave the
  // count at 1.
  object("Canvas/Finish").setActive(false);
  input.tap("Canvas/Finish/Continue");
  frames(1);
  EXPECT_EQ(owner->continues, 1);
}

TEST_F(UIFixture, ButtonWhoseTargetIsGoneSkipsTheCall) {
  load(kScene);
  auto* button = object("Canvas/Finish/Continue").get<UIButton>();
  // Only Main goes. The button lives under Canvas, so the pointer fetched above stays good, and
  // its call is left with a target that no longer exists.
  scene().destroy(object("Main"));
  frames(1);
  EXPECT_TRUE(button->click());  // taken, with nothing to call
}

TEST_F(UIFixture, TemplateCopyPointsItsButtonAtTheCopy) {
  load(kScene);
  GameObject* popupTemplate = nullptr;
  // Templates sit in the same list as the scene's live objects, so the flag is checked as well as
  // the name. The search runs before the copy is made.
  for (auto& o : scene().objects())
    if (o->name() == "Popup" && o->isTemplate()) popupTemplate = o.get();
  ASSERT_NE(popupTemplate, nullptr);
  GameObject& copy = scene().instantiate(*popupTemplate, &object("Canvas"));
  auto* close = copy.findChild("Close")->get<UIButton>();
  ASSERT_EQ(close->onClick.size(), 2u);
  // A target inside the template is turned to the matching object of the copy, here the copy's
  // root. A target outside it, such as Main, is kept as it is.
  EXPECT_EQ(close->onClick[0].target.get(), &copy);
  EXPECT_EQ(close->onClick[1].target.get(), &object("Main"));
  // One click runs both calls of the list: the copy and Main each count one restart, and the
  // template's own PanelOwner stays at 0.
  EXPECT_TRUE(close->click());
  EXPECT_EQ(copy.get<PanelOwner>()->restarts, 1);
  EXPECT_EQ(object("Main").get<PanelOwner>()->restarts, 1);
  EXPECT_EQ(popupTemplate->get<PanelOwner>()->restarts, 0);
}

// Both behaviours sit on one object and both declare RestartGame, so the call's "behaviour" key
// decides. Without it the scene is refused, as the Ambiguous case below shows.
TEST_F(UIFixture, ButtonNamesTheKindWhenTwoDeclareTheOperation) {
  load(R"({"objects": [
    {"id": "t", "components": [{"type": "PanelOwner"}, {"type": "OtherOwner"}]},
    {"name": "B", "components": [{"type": "UIButton", "onClick": [{"target": "t", "behaviour": "OtherOwner", "operation": "RestartGame"}]}]}]})");
  object("B").get<UIButton>()->click();
  // The target object has an id but no name to make a path from, so its behaviours are found by
  // type.
  EXPECT_EQ(scene().findFirst<OtherOwner>()->restarts, 1);
  EXPECT_EQ(scene().findFirst<PanelOwner>()->restarts, 0);
}

// One faulty scene and what its load error must contain: the path of the offending value in the
// JSON, with list positions counted from 0, and a piece of the reason. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct BadScene {
  const char* name;
  const char* json;
  const char* path;
  const char* reason;
};

// UIFixture already brings in the test base class, so the parameter comes through
// WithParamInterface rather than TestWithParam, which would add a second one.
class BadUIScene : public UIFixture, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadUIScene, FailsWithPathAndReason) {
  // The three checks look for pieces of the message, so the wording around them may change while
  // the file, the path and the reason must stay.
  std::string message = loadError(GetParam().json);
  EXPECT_NE(message.find("test.json: at "), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().path), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
}

// A macro rather than a constant, because the cases join it to the literals around it at compile
// time. It fills position 0 of the objects list, so the button after it is at /objects/1.
#define TARGET R"({"id": "t", "name": "Target", "components": [{"type": "PanelOwner"}]})"

// The path must lead to the exact culprit. In UnknownOperation the first call is valid and the
// second is not, so it ends in onClick/1/operation; for a missing key it stops at the call itself,
// onClick/0.
INSTANTIATE_TEST_SUITE_P(
    UI, BadUIScene,
    ::testing::Values(
        BadScene{"UnknownOperation", R"({"objects": [)" TARGET R"(, {"components": [{"type": "UIButton", "onClick": [
                    {"target": "t", "operation": "NewContinueButton"}, {"target": "t", "operation": "NextLevel"}]}]}]})",
                 "/objects/1/components/0/onClick/1/operation",
                 "no behaviour of \"Target\" declares an operation \"NextLevel\" (its behaviours' operations: "
                 "PanelOwner: NewContinueButton, RestartGame)"},
        BadScene{
            "TargetWithoutBehaviours",
            R"({"objects": [{"id": "t", "name": "Empty"}, {"components": [{"type": "UIButton", "onClick": [{"target": "t", "operation": "Go"}]}]}]})",
            "/objects/1/components/0/onClick/0/operation", "it has no behaviour"},
        BadScene{
            "NamedKindLacksTheOperation",
            R"({"objects": [{"id": "t", "name": "T", "components": [{"type": "PanelOwner"}, {"type": "OtherOwner"}]},
                    {"components": [{"type": "UIButton", "onClick": [{"target": "t", "behaviour": "OtherOwner", "operation": "NewContinueButton"}]}]}]})",
            "/objects/1/components/0/onClick/0/operation",
            "\"T\"'s OtherOwner declares an operation \"NewContinueButton\""},
        BadScene{
            "Ambiguous",
            R"({"objects": [{"id": "t", "name": "T", "components": [{"type": "PanelOwner"}, {"type": "OtherOwner"}]},
                    {"components": [{"type": "UIButton", "onClick": [{"target": "t", "operation": "RestartGame"}]}]}]})",
            "/objects/1/components/0/onClick/0/operation", "name one with \"behaviour\""},
        BadScene{
            "UnknownKind",
            R"({"objects": [)" TARGET
            R"(, {"components": [{"type": "UIButton", "onClick": [{"target": "t", "behaviour": "Mian", "operation": "RestartGame"}]}]}]})",
            "/objects/1/components/0/onClick/0/behaviour", "unknown kind of behaviour \"Mian\""},
        BadScene{
            "UnknownTarget",
            R"({"objects": [{"components": [{"type": "UIButton", "onClick": [{"target": "nobody", "operation": "RestartGame"}]}]}]})",
            "/objects/0/components/0/onClick/0/target", "no object has the id \"nobody\""},
        BadScene{"MissingOperation",
                 R"({"objects": [)" TARGET
                 R"(, {"components": [{"type": "UIButton", "onClick": [{"target": "t"}]}]}]})",
                 "/objects/1/components/0/onClick/0", "needs \"operation\""},
        BadScene{
            "UnknownCallKey",
            R"({"objects": [)" TARGET
            R"(, {"components": [{"type": "UIButton", "onClick": [{"target": "t", "operation": "RestartGame", "args": 1}]}]}]})",
            "/objects/1/components/0/onClick/0/args", "not \"args\""},
        BadScene{"BadAnchor", R"({"objects": [{"components": [{"type": "UIText", "anchor": [0.5]}]}]})",
                 "/objects/0/components/0/anchor", "expected a list of 2 numbers"},
        BadScene{"BadAlign", R"({"objects": [{"components": [{"type": "UIText", "align": "middle"}]}]})",
                 "/objects/0/components/0/align", "one of \"left\" \"centre\" \"right\""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Layout and taps. ---

const char* kLayout = R"({"objects": [
  {"name": "Corner", "components": [{"type": "UIPanel", "anchor": [1, 1], "pivot": [1, 1], "size": [200, 100], "colour": [1, 0, 0, 1]}]},
  {"name": "Menu", "scale": [0.5, 0.5, 1], "components": [{"type": "UIPanel", "size": [800, 800], "colour": [0, 0, 0, 0]}], "children": [
    {"name": "Buy", "components": [{"type": "UIButton", "anchor": [0, 0], "pivot": [0, 0], "size": [400, 200],
                                      "onClick": [{"target": "owner", "operation": "NewContinueButton"}]}], "children": [
      {"name": "Caption", "components": [{"type": "UIText", "text": "Buy", "fill": true}]}]},
    {"name": "Cover", "components": [{"type": "UIPanel", "anchor": [1, 1], "pivot": [1, 1], "size": [100, 100], "colour": [0, 0, 0, 1]}]}]},
  {"id": "owner", "name": "Owner", "components": [{"type": "PanelOwner"}]}]})";

// The screen and the expected rectangle are in pixels, with min at the top left; the element is a
// path of names.
struct LayoutCase {
  Vec2 screen;
  const char* element;
  ScreenRect expected;
};

// Pixels per unit follow the screen's width: at 540 wide a unit is 540 / 1080 = 0.5 pixels, so the
// 200 x 100 corner becomes 100 x 50 and starts at x = 440. Scales multiply down the tree: the 400
// x 200 button inside the half-size menu covers 200 x 100 pixels.
TEST_F(UIFixture, LayoutFollowsAnchorsPivotsAndScale) {
  load(kLayout);
  UISystem* ui = UISystem::of(scene());
  ASSERT_NE(ui, nullptr);
  const LayoutCase cases[] = {
      // The reference screen: one pixel per unit; y runs down in pixels.
      {{1080, 1920}, "Corner", {{880, 0}, {1080, 100}}},
      // Half the size: everything halves.
      {{540, 960}, "Corner", {{440, 0}, {540, 50}}},
      // A taller phone (9:19.5): the layout fits the width, and the corner keeps to the right edge but
      // below the notch, 5.5% of the height down.
      {{1080, 2340}, "Corner", {{880, 128.7f}, {1080, 228.7f}}},
      // The menu is scaled by half about its centre: 400 x 400 around the screen's middle.
      {{1080, 1920}, "Menu", {{340, 760}, {740, 1160}}},
      // Its button sits at the menu's bottom left, scaled with it.
      {{1080, 1920}, "Menu/Buy", {{340, 1060}, {540, 1160}}},
      {{1080, 1920}, "Menu/Buy/Caption", {{340, 1060}, {540, 1160}}},
  };
  for (const LayoutCase& c : cases) {
    // Changing the screen is enough: the rectangles follow at once, with no frame run and no
    // reload between cases.
    ui->setScreen(c.screen);
    ScreenRect r = ui->rectOf(*object(c.element).get<UIRect>());
    EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3f) << c.element << " on " << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3f) << c.element << " on " << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3f) << c.element << " on " << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3f) << c.element << " on " << c.screen.x << "x" << c.screen.y;
  }
  // Going from pixels to reference units and back must return the same point. The comparison is
  // exact, so it is made on the reference screen, where a unit is one pixel.
  ui->setScreen({1080, 1920});
  EXPECT_EQ(ui->toPixels(ui->toReference({100, 200})), Vec2(100, 200));
}

// The points are pixels on the 1080 x 1920 screen, which this test relies on without setting it.
// There the button covers x 340 to 540 and y 1060 to 1160, so (400, 1100) is inside it.
TEST_F(UIFixture, TapsReachTheTopmostButtonThroughText) {
  load(kLayout);
  UISystem* ui = UISystem::of(scene());
  auto* owner = object("Owner").get<PanelOwner>();
  // The caption fills the same rectangle and lies over the button, yet the button is what is
  // found: text lets a tap through.
  EXPECT_EQ(ui->buttonAt({400, 1100}), object("Menu/Buy").get<UIButton>());  // over its caption
  EXPECT_TRUE(ui->tapAt({400, 1100}));
  EXPECT_EQ(owner->continues, 1);
  // The cover is 100 units at the menu's half scale, so 50 pixels at its top right corner: x 690
  // to 740, y 760 to 810.
  EXPECT_FALSE(ui->tapAt({700, 800}));   // on the opaque cover
  EXPECT_FALSE(ui->tapAt({600, 1000}));  // on the menu's clear backing: nothing to click
  EXPECT_FALSE(ui->tapAt({10, 10}));     // nothing there
  object("Menu").setActive(false);
  EXPECT_FALSE(ui->tapAt({400, 1100}));
  EXPECT_EQ(owner->continues, 1);

  // Hiding the menu takes its whole subtree out of the list of elements, and Owner has no
  // interface component, so only the corner panel is left.
  std::vector<std::string> names;
  for (UIRect* e : ui->elements()) names.push_back(e->object().name());
  EXPECT_EQ(names, std::vector<std::string>{"Corner"});
}

}  // namespace
}  // namespace heist::test
