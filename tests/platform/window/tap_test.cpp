// Taps through the window's pointer: a press and release over a collider reaches the object's onTapped,
// one over an interface button clicks it, and neither reaches the other.
#include <nlohmann/json.hpp>

#include "offscreen_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/gl/view_math.h"
#include "platform/scene/fields.h"
#include "platform/window/pointer_pick.h"

namespace heist::test {

// Keeps world taps and button clicks in separate counters, so a test can tell which of the two
// routes a touch took and that the other stayed silent.
class TapRecorder : public Behaviour {
  HEIST_COMPONENT(TapRecorder)
 public:
  int taps = 0, clicks = 0;
  void onTapped() override { ++taps; }
  void Clicked() { ++clicks; }
};

// The scene text below refers to the strings given here: "TapRecorder" as a component type and
// "Clicked" as the operation in each button's onClick. Changing one side means changing the other.
HEIST_REGISTER(TapRecorder) { return describe<TapRecorder>("TapRecorder").operation("Clicked", &TapRecorder::Clicked); }

namespace {

// The two boxes sit left and right of the camera's axis, and each button clicks a different one:
// continue counts on prompt, drive on house. The counter that moves therefore tells which button
// fired.
const char* kScene = R"({
  "name": "taps",
  "objects": [
    {"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera", "fieldOfView": 60}]},
    {"name": "prompt", "id": "prompt", "position": [-2, 0, 0],
     "components": [{"type": "BoxCollider", "size": [1.5, 1.5, 1.5], "isTrigger": true}, {"type": "TapRecorder"}]},
    {"name": "house", "id": "house", "position": [2, 0, 0],
     "components": [{"type": "BoxCollider", "size": [1.5, 1.5, 1.5]}, {"type": "TapRecorder"}]},
    {"name": "canvas", "components": [{"type": "UIRect", "fill": true}], "children": [
      {"name": "continue", "components": [
        {"type": "UIButton", "anchor": [0.5, 0], "position": [0, 200], "size": [600, 200],
         "onClick": [{"target": "prompt", "operation": "Clicked"}]}]},
      {"name": "drive", "components": [
        {"type": "UIButton", "anchor": [0.5, 0], "position": [0, 500], "size": [600, 200],
         "onClick": [{"target": "house", "operation": "Clicked"}]}]}]}
  ]
})";

class Taps : public OffscreenFixture {
 protected:
  void SetUp() override {
    OffscreenFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the scene is loaded.
    if (IsSkipped() || HasFatalFailure()) return;
    auto s = loadScene(nlohmann::json::parse(kScene), "taps.json", services);
    scenes.adopt(std::move(s));
    frames(1);
  }
  Vec2 screen() const { return Vec2(window->pixelWidth(), window->pixelHeight()); }
  // Where a world point shows on the screen, in pixels from the top left.
  Vec2 onScreen(const Vec3& p) {
    Vec2 out;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(gl::worldToScreen(*Camera::main(*scenes.current()), p, screen(), &out));
    return out;
  }
  // The press gets a frame of its own before the finger moves, and another frame follows the
  // release, so the counters are read after both ends of the touch.
  void tap(Vec2 down, Vec2 up) {
    window->pointer().press(down, PointerDevice::Source::Touch);
    frames(1);
    window->pointer().move(up, PointerDevice::Source::Touch);
    window->pointer().release(up, PointerDevice::Source::Touch);
    frames(1);
  }
  TapRecorder& rec(const char* name) { return *object(name).get<TapRecorder>(); }
  // The continue button starts 200 units above the bottom edge and is 200 tall, so its middle is
  // at 200 + 100 = 300. Screen y grows downwards, hence the subtraction.
  Vec2 buttonCentre() { return Vec2(screen().x * 0.5f, screen().y - 300.0f * window->pointer().pixelsPerUnit); }
  Vec2 driveCentre() { return Vec2(screen().x * 0.5f, screen().y - 600.0f * window->pointer().pixelsPerUnit); }
};

TEST_F(Taps, WorldRightIsScreenRight) {
  // The camera looks along +z: +x must show on the right, as the joystick steers.
  EXPECT_LT(onScreen({-2, 0, 0}).x, screen().x * 0.5f);
  EXPECT_GT(onScreen({2, 0, 0}).x, screen().x * 0.5f);
  EXPECT_LT(onScreen({0, 2, 0}).y, screen().y * 0.5f);
}

TEST_F(Taps, TheRayFromTheCameraFindsTheCollider) {
  EXPECT_EQ(pickAt(*scenes.current(), onScreen({-2, 0, 0}), screen()).objectPath, "prompt");
  EXPECT_EQ(pickAt(*scenes.current(), onScreen({2, 0, 0}), screen()).objectPath, "house");
  // This ray stays at x = 0, while the boxes begin 1.25 to either side, so it passes between them.
  EXPECT_EQ(pickAt(*scenes.current(), onScreen({0, 3, 0}), screen()).objectPath, "");
  EXPECT_TRUE(pickAt(*scenes.current(), buttonCentre(), screen()).onButton);
}

TEST_F(Taps, PressAndReleaseOnOneObjectTapsIt) {
  // The finger drifts 0.2 sideways and 0.1 up, well inside the box's half width of 0.75.
  tap(onScreen({-2, 0, 0}), onScreen({-2.2f, 0.1f, 0}));
  EXPECT_EQ(rec("prompt").taps, 1);
  EXPECT_EQ(rec("house").taps, 0);
  tap(onScreen({2, 0, 0}), onScreen({2, 0, 0}));
  EXPECT_EQ(rec("house").taps, 1);
}

TEST_F(Taps, PressOnOneReleaseOnAnotherTapsNeither) {
  tap(onScreen({-2, 0, 0}), onScreen({2, 0, 0}));
  EXPECT_EQ(rec("prompt").taps, 0);
  EXPECT_EQ(rec("house").taps, 0);
}

TEST_F(Taps, ButtonsTakeTheirTapsAndNotTheWorlds) {
  tap(buttonCentre(), buttonCentre() + Vec2(10, 0));
  EXPECT_EQ(rec("prompt").clicks, 1);
  EXPECT_EQ(rec("prompt").taps, 0);
  // Dragging off the button before the release does not click.
  tap(buttonCentre(), onScreen({-2, 0, 0}));
  // Still the one click from the first tap.
  EXPECT_EQ(rec("prompt").clicks, 1);
  EXPECT_EQ(rec("prompt").taps, 0);
}

TEST_F(Taps, AFingerSlidFromOneButtonOntoAnotherClicksNeither) {
  tap(buttonCentre(), driveCentre());
  EXPECT_EQ(rec("prompt").clicks, 0);
  EXPECT_EQ(rec("house").clicks, 0);
  // Shows that drive does respond to a tap of its own, so the zeros above come from the slide.
  tap(driveCentre(), driveCentre() + Vec2(10, 0));
  EXPECT_EQ(rec("house").clicks, 1);
}

}  // namespace
}  // namespace heist::test
