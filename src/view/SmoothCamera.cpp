#include "view/SmoothCamera.h"

#include <algorithm>

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(SmoothCamera) {
  return describe<SmoothCamera>("SmoothCamera")
      .field("target", &SmoothCamera::target)
      .field("farget", &SmoothCamera::farget)
      .field("followSpeed", &SmoothCamera::followSpeed)
      .field("carfollowspeed", &SmoothCamera::carfollowspeed)
      .field("Offset", &SmoothCamera::Offset)
      .field("caroffset", &SmoothCamera::caroffset)
      .field("incar", &SmoothCamera::incar)
      .field("anglecar", &SmoothCamera::anglecar)
      .field("anglechel", &SmoothCamera::anglechel)
      .field("carobject", &SmoothCamera::carobject)
      .field("carfov", &SmoothCamera::carfov)
      .field("walkfov", &SmoothCamera::walkfov)
      .field("speedfov", &SmoothCamera::speedfov)
      .field("thiscam", &SmoothCamera::thiscam);
}

void SmoothCamera::onStart() {
  // The walk offset, whatever the mode.
  if (GameObject* t = target.get()) object().setPosition(t->position() + Offset);
}

void SmoothCamera::onPhysicsStep() {
  GameObject* t = target.get();
  Camera* cam = thiscam.get();
  if (t == nullptr || cam == nullptr) return;

  // 1. Field of view.
  const float fovGoal = static_cast<float>(incar ? carfov : walkfov);
  cam->fieldOfView += (fovGoal - cam->fieldOfView) * std::clamp(speedfov, 0.0f, 1.0f);

  // 2. Clip planes: the near one jumps, the far one decays back toward the walk value.
  if (incar) {
    cam->nearClip = kCarNear;
    cam->farClip = kCarFar;
  } else {
    cam->nearClip = kWalkNear;
    cam->farClip += (kWalkFar - cam->farClip) * kFarFraction;
  }

  // 3. Position, toward the mode's goal; the target is read now.
  const Vec3 tp = t->position();
  const Vec3 goal = incar ? Vec3(tp.x / kCarXDivisor, caroffset.y, tp.z + caroffset.z) : tp + Offset;
  const float f = std::clamp(incar ? carfollowspeed : followSpeed, 0.0f, 1.0f);
  const Vec3 p = object().position();
  object().setPosition(p + (goal - p) * f);

  // 4. Tilt about the world x axis only, no turn and no roll; 10% of the way per step.
  const float tilt = static_cast<float>(incar ? anglecar : anglechel);
  const Quat r = glm::angleAxis(glm::radians(tilt), Vec3(1.0f, 0.0f, 0.0f));
  Quat q = object().rotation();
  Quat to = glm::dot(q, r) < 0.0f ? -r : r;  // the shorter way round
  Quat mixed = q * (1.0f - kRotationFraction) + to * kRotationFraction;
  object().setRotation(normalisedOrIdentity(mixed));
}

}  // namespace heist
