// What a screen point lies over, for the pointer device: an interface button first (the interface sits
// above the world), else the object whose collider the ray from the camera through the point hits first.
#pragma once

#include <functional>
#include <string>

#include "platform/input/pointer.h"
#include "platform/scene/math.h"

namespace heist {

class Scene;
class AdsSdk;

struct ScreenRay {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  bool valid = false;                // the scene has a camera
};

// The ray from the scene's camera through a point of a screen of `screen` pixels (origin top left).
ScreenRay screenRay(const Scene& scene, Vec2 pixels, Vec2 screen);

// How far a tap reaches into the world, units.
inline constexpr float kTapReach = 1000.0f;

// The button or the collider under a screen point. Trigger volumes count too: a purchase prompt is tapped
// through its trigger.
PointerHit pickAt(Scene& scene, Vec2 pixels, Vec2 screen);

// What a window's pointer looks at: the scene shown (null for none), the ads SDK whose ads the screen may
// draw (null for none), and the picture's size in pixels, each asked for at the moment of a press or release.
struct PointerView {
  std::function<Scene*()> scene;
  std::function<AdsSdk*()> ads;
  std::function<Vec2()> screen;
};

// Gives a window's pointer its pick and its button clicks, the same in every window: while an interstitial
// the screen draws covers the game, nothing under it can be touched and only the ad's close control
// answers; otherwise a press picks in the scene and a click goes to its interface.
void connectPointer(PointerDevice& pointer, PointerView view);

}  // namespace heist
