// The joint of a ragdoll part: linear and angular motion locked, limited or free on the joint frame's
// axes, and two angular drives (X about the axis, YZ about the other two) that pull the part toward a
// target rotation. The game stands, turns and walks the ragdoll only by changing drives and targets.
// Owned by the part's object.
#pragma once

#include "platform/physics/drive_settings.h"
#include "platform/physics/joint.h"

namespace heist {

class DrivenJoint : public Joint {
  HEIST_COMPONENT(DrivenJoint)
 public:
  // The joint frame in the object's local space: x along `axis`, y along `secondaryAxis` (made square
  // to x), z their cross product.
  Vec3 axis{1, 0, 0};
  Vec3 secondaryAxis{0, 1, 0};
  JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free, zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
              angularZMotion = JointMotion::Free;
  float linearLimit = 0.0f;          // units, for limited linear axes
  float lowAngularXLimit = -180.0f;  // degrees
  float highAngularXLimit = 180.0f;
  float angularYLimit = 180.0f;  // degrees either way
  float angularZLimit = 180.0f;
  DriveSettings xDrive;
  DriveSettings yzDrive;
  // The joint frame's rotation the drives pull toward, relative to its rotation when the joint was
  // built, given as the inverse (identity holds the rest pose). Kept exactly as written, of any length;
  // it is normalised only for use, and a zero or non-finite one counts as identity.
  Quat targetRotation = kIdentity;

  void setXDrive(const DriveSettings& d);
  void setYZDrive(const DriveSettings& d);
  void setTargetRotation(const Quat& q);

  void fillParams(JointParams& p) const override;
  Quat frame() const override;
  void checkFields(const FieldProblems& problems) const override;
};

}  // namespace heist
