/*
 * Turns a point on the screen into what lies under it, and wires that test and the button clicks
 * into a pointer device. A pick asks the interface first and casts a ray into the physics world
 * only when no button is there. The callbacks fetch the scene, ads and size anew on each call, so
 * a scene change needs no rewiring.
 */
#include "platform/window/pointer_pick.h"

#include "platform/ads/ads_sdk.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/gl/ui_painter.h"
#include "platform/render/gl/view_math.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_system.h"

namespace heist {

ScreenRay screenRay(const Scene& scene, Vec2 pixels, Vec2 screen) {
  ScreenRay r;
  const Camera* cam = Camera::main(scene);
  // Without a camera or a positive screen size the ray stays invalid, which also avoids dividing
  // by zero.
  if (cam == nullptr || screen.x <= 0 || screen.y <= 0) return r;
  const Mat4 inv = glm::inverse(gl::projectionOf(*cam, screen.x / screen.y) * gl::viewOf(*cam));
  // Pixels run down from the top left, clip space runs up from the centre: on a 1080 x 1920
  // screen, (540, 480) becomes (0, 0.5).
  const Vec2 ndc(pixels.x / screen.x * 2.0f - 1.0f, 1.0f - pixels.y / screen.y * 2.0f);
  // The same point on the near plane (-1) and the far plane (1); dividing by w undoes the
  // perspective.
  Vec4 a = inv * Vec4(ndc, -1.0f, 1.0f), b = inv * Vec4(ndc, 1.0f, 1.0f);
  Vec3 near = Vec3(a) / a.w, far = Vec3(b) / b.w;
  r.origin = near;
  r.direction = glm::normalize(far - near);
  r.valid = true;
  return r;
}

PointerHit pickAt(Scene& scene, Vec2 pixels, Vec2 screen) {
  PointerHit hit;
  if (UISystem* ui = UISystem::of(scene))
    if (UIButton* button = ui->buttonAt(pixels)) {
      hit.onButton = true;
      hit.objectPath = button->object().path();
      return hit;
    }
  const ScreenRay ray = screenRay(scene, pixels, screen);
  if (!ray.valid) return hit;
  PhysicsWorld& world = physicsOf(scene);
  const bool triggers = world.settings().queriesHitTriggers;
  world.setQueriesHitTriggers(true);
  auto found = world.raycast(ray.origin, ray.direction, kTapReach);
  // The setting belongs to the whole world, so the caller's value goes back once the ray is cast.
  world.setQueriesHitTriggers(triggers);
  if (found && found->object) hit.objectPath = found->object->path();
  return hit;
}

namespace {

bool coveredByInterstitial(const AdsSdk* ads) {
  if (ads == nullptr) return false;
  const AdsOnScreen shown = ads->onScreen();
  return shown.ownedByScreen && shown.interstitial;
}

}  // namespace

void connectPointer(PointerDevice& pointer, PointerView view) {
  pointer.pick = [view](Vec2 p) {
    // Reported as on a button, with no path, so the world under the ad is not picked.
    if (coveredByInterstitial(view.ads())) return PointerHit{"", true};
    Scene* scene = view.scene();
    return scene ? pickAt(*scene, p, view.screen()) : PointerHit{};
  };
  pointer.clickButton = [view](Vec2 p) {
    if (AdsSdk* ads = view.ads(); coveredByInterstitial(ads)) {
      const Vec2 screen = view.screen();
      if (ui::Painter::interstitialCloseBox(int(screen.x), int(screen.y)).contains(p)) ads->closeInterstitialOnScreen();
      return;
    }
    if (Scene* scene = view.scene())
      if (UISystem* ui = UISystem::of(*scene)) ui->tapAt(p);
  };
}

}  // namespace heist
