#include "flow/rigrestart.h"

#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(rigrestart) { return describe<rigrestart>("rigrestart"); }

void rigrestart::onStart() {
  for (GameObject* part : object().children()) rest_.push_back({part, part->localPosition(), part->localRotation()});
}

void rigrestart::onTransformWritten() {
  // The root itself was written (a write of the same place counts: a restart at the start point). The
  // parts' own teleports below do not come back here, but the guard keeps it so.
  if (restoring_ || !started_) return;
  restoring_ = true;
  for (const Pose& pose : rest_) {
    GameObject* part = pose.part.get();
    if (part == nullptr) continue;
    part->setLocalPosition(pose.position);
    part->setLocalRotation(pose.rotation);
    if (RigidBody* body = part->get<RigidBody>()) {
      body->setVelocity(Vec3(0.0f));
      body->setAngularVelocity(Vec3(0.0f));
    }
  }
  restoring_ = false;
}

}  // namespace heist
