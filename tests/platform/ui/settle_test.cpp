// Panels finish their entrance before their buttons answer, whatever brings them in (an entrance clip, a
// fade of the prompt kind, a menu scaled in step by step), and a label rides inside its panel while the
// panel animates.
#include <functional>

#include "platform/render/gl/ui_painter.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/animator.h"
#include "platform/ui/clip_player.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

namespace heist::test {
namespace {

class TapCounter : public Behaviour {
  HEIST_COMPONENT(TapCounter)
 public:
  int taps = 0;
  void Continue() { ++taps; }
};
HEIST_REGISTER(TapCounter) {
  return std::move(describe<TapCounter>("TapCounter").operation("Continue", &TapCounter::Continue));
}

const char* kPanel = R"({"objects": [
  {"id": "owner", "name": "Owner", "components": [{"type": "TapCounter"}]},
  {"name": "Panel", "active": false, "components": [
     {"type": "UIPanel", "size": [860, 860]},
     {"type": "ClipPlayer", "clips": [
        {"name": "FinishOpen", "length": 0.4, "visible": true, "scale": {"from": [0, 0, 0], "to": [1, 1, 1]}}]}],
   "children": [
     {"name": "Title", "components": [{"type": "UIText", "text": "HOUSE ROBBED!", "anchor": [0.5, 1],
                                        "position": [0, -120], "size": [760, 140], "fontSize": 100}]},
     {"name": "Go", "components": [{"type": "UIButton", "position": [0, -280], "size": [560, 170],
                                     "onClick": [{"target": "owner", "operation": "Continue"}]}]}]},
  {"name": "Prompt", "components": [{"type": "UIPanel", "size": [400, 200]},
                                    {"type": "Animator", "parameters": {"go": false}}],
   "children": [{"name": "Go", "components": [{"type": "UIButton", "size": [300, 120],
                                                "onClick": [{"target": "owner", "operation": "Continue"}]}]}]}]})";

struct Entrance {
  const char* name;
  const char* button;
  std::function<void(Scene&)> begin;  // starts the entrance
  std::function<void(Scene&)> frame;  // what moves the panel in each frame, if anything ("" for none)
  float seconds;                      // how long it lasts
};

class Settling : public UIFixture {
 protected:
  // Taps the button every frame from the entrance's start; the game time of the first tap taken.
  double firstTakenTap(const Entrance& e) {
    e.begin(scene());
    const double start = time.time;
    for (int i = 0; i < 120; ++i) {
      if (e.frame) e.frame(scene());
      input.tap(e.button);
      frames(1);
      if (object("Owner").get<TapCounter>()->taps > 0) return time.time - start;
    }
    return -1.0;
  }
};

TEST_F(Settling, ButtonsAnswerOnlyOnceTheirPanelStandsStill) {
  const Entrance cases[] = {
      {"entrance clip",
       "Panel/Go",
       [](Scene& s) { s.findPath("Panel")->get<ClipPlayer>()->play("FinishOpen"); },
       {},
       0.4f},
      {"fade of a prompt",
       "Prompt/Go",
       [](Scene& s) { s.findPath("Prompt")->get<Animator>()->setBool("go", true); },
       {},
       0.25f},
      // A menu scaled in by a behaviour, a tenth of its size a frame, lands exactly on its size.
      {"menu scaled in", "Panel/Go",
       [](Scene& s) {
         s.findPath("Panel")->setActive(true);
         s.findPath("Panel")->setLocalScale(Vec3(0.0f));
       },
       [](Scene& s) {
         GameObject& p = *s.findPath("Panel");
         p.setLocalScale(Vec3(std::min(1.0f, p.localScale().x + 0.1f)));
       },
       10.0f / 60.0f},
  };
  for (const Entrance& e : cases) {
    SCOPED_TRACE(e.name);
    load(kPanel);
    frames(2);
    const double taken = firstTakenTap(e);
    ASSERT_GE(taken, 0.0) << "no tap was ever taken";
    // Not before the entrance ends; within four frames after it (a player does not notice 67 ms).
    EXPECT_GE(taken, e.seconds - 1e-6);
    EXPECT_LE(taken, e.seconds + 4.0 / 60.0 + 1e-6);
    EXPECT_EQ(object("Owner").get<TapCounter>()->taps, 1);
  }
}

TEST_F(Settling, AHiddenPanelShownAgainWaitsForItsEntranceAgain) {
  load(kPanel);
  auto* clip = object("Panel").get<ClipPlayer>();
  auto* go = object("Panel/Go").get<UIButton>();
  clip->play("FinishOpen");
  frames(40);
  EXPECT_TRUE(go->settled());
  object("Panel").setActive(false);
  frames(1);
  clip->play("FinishOpen");  // shows it at once, at scale 0
  EXPECT_FALSE(go->click());
  frames(12);
  EXPECT_FALSE(go->click()) << "half-way in";
  frames(20);
  EXPECT_TRUE(go->click());
}

// While the finish panel scales in, its title is drawn inside it, on the tallest phone as on the
// reference one.
TEST_F(Settling, ALabelStaysInsideItsPanelWhileThePanelAnimates) {
  load(kPanel);
  UISystem* ui = UISystem::of(scene());
  auto* title = object("Panel/Title").get<UIText>();
  auto* panelRect = object("Panel").get<UIRect>();
  // A stand-in for the font's measure: half an em a letter.
  const float em = 0.5f * float(title->text().size());
  for (Vec2 screen : {Vec2(1080, 1920), Vec2(540, 960), Vec2(1080, 2340)}) {
    ui->setScreen(screen);
    object("Panel").get<ClipPlayer>()->play("FinishOpen");
    for (int f = 0; f < 30; ++f) {
      frames(1);
      const ScreenRect panel = ui->rectOf(*panelRect), box = ui->rectOf(*title);
      const Vec2 frame = ui->frameScale(*title);
      const ui::LabelLine line =
          ui::fitLabel(title->fontSize, ui->scale(), std::min(frame.x, frame.y), 1, em, box.min, box.max);
      SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y << " frame " << f);
      EXPECT_GE(line.leftCentre.x, panel.min.x - 0.5f);
      EXPECT_LE(line.leftCentre.x + line.width, panel.max.x + 0.5f);
      EXPECT_GE(line.leftCentre.y - line.pixels * 0.5f, panel.min.y - 0.5f);
      EXPECT_LE(line.leftCentre.y + line.pixels * 0.5f, panel.max.y + 0.5f);
    }
    // At rest the title keeps the size it was written with.
    const ScreenRect box = ui->rectOf(*title);
    EXPECT_NEAR(ui::fitLabel(title->fontSize, ui->scale(), 1.0f, 1, em, box.min, box.max).pixels,
                title->fontSize * ui->scale(), 1e-3f);
  }
}

}  // namespace
}  // namespace heist::test
