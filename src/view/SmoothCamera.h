// The follow camera: trails the player on foot or in the car from a fixed direction, blending position,
// field of view, clip planes and tilt a fixed fraction per physics step. On the camera object; drives the
// Camera it names in `thiscam`.
#pragma once

#include "platform/render/camera.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

class SmoothCamera : public Behaviour {
  HEIST_COMPONENT(SmoothCamera)
 public:
  Ref<GameObject> target;       // the followed object (the player character)
  Ref<GameObject> farget;       // held for the scene
  float followSpeed = 0.0f;     // walk mode: fraction of the distance to the goal per physics step
  float carfollowspeed = 0.0f;  // car mode: the same fraction
  Vec3 Offset{0.0f};            // walk mode: units from the target
  Vec3 caroffset{0.0f};         // car mode: y is the absolute height, z is added to the target's z
  bool incar = false;           // follow with the car's offset, field of view and clip planes
  int32_t anglecar = 0;         // car mode: downward tilt, degrees about world x
  int32_t anglechel = 0;        // walk mode: downward tilt, degrees about world x
  Ref<GameObject> carobject;    // held for the scene
  int32_t carfov = 0;           // car mode: vertical field of view, degrees
  int32_t walkfov = 0;          // walk mode: vertical field of view, degrees
  float speedfov = 0.0f;        // fraction of the field of view's difference per physics step
  Ref<Camera> thiscam;          // the camera whose field of view and clip planes are driven

  // Walk and car values that the game fixes.
  static constexpr float kWalkNear = 0.01f, kWalkFar = 150.0f, kFarFraction = 0.1f;
  static constexpr float kCarNear = 100.0f, kCarFar = 350.0f;
  static constexpr float kCarXDivisor = 1.2f;
  static constexpr float kRotationFraction = 0.1f;

  void onStart() override;
  void onPhysicsStep() override;

 private:
  bool follow = false;  // held for the scene's layout; no operation uses it
};

}  // namespace heist
