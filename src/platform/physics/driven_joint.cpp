/*
 * Reads and writes drive settings as JSON, describes the driven joint's fields, and turns those
 * fields into the numbers a Bullet constraint is built from. The setters only store values;
 * fillParams copies them into JointParams, converting degrees to radians and the target rotation
 * to Bullet's form. frame supplies the joint's axes separately, and checkFields rejects axes and X
 * limits that make no sense.
 */
#include "platform/physics/driven_joint.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/physics/bullet_math.h"
#include "platform/scene/fields.h"

namespace heist {

std::array<std::pair<JointMotion, const char*>, 3> enumNames(JointMotion) {
  return {{{JointMotion::Locked, "locked"}, {JointMotion::Limited, "limited"}, {JointMotion::Free, "free"}}};
}

// Keys that are absent leave out as it was, so the caller's defaults survive.
void FieldCodec<DriveSettings>::read(DriveSettings& out, const Json& v, LoadContext& ctx) {
  if (!v.is_object()) ctx.fail("expected " + typeName());
  for (auto& [key, value] : v.items()) {
    auto g = ctx.enter(key);
    float* target = key == "spring"     ? &out.positionSpring
                    : key == "damper"   ? &out.positionDamper
                    : key == "maxForce" ? &out.maximumForce
                                        : nullptr;
    // An unknown key must stop here: the next step writes through target, so this relies on fail
    // not returning.
    if (target == nullptr) ctx.fail("a drive has \"spring\", \"damper\" and \"maxForce\", not \"" + key + "\"");
    FieldCodec<float>::read(*target, value, ctx);
    // NaN needs its own test because comparing it with 0 is false. Infinity passes, as maxForce
    // needs it for an unlimited drive.
    if (std::isnan(*target) || *target < 0) ctx.fail("a drive's " + key + " is 0 or more");
  }
}

Json FieldCodec<DriveSettings>::write(const DriveSettings& v) {
  return Json{{"spring", FieldCodec<float>::write(v.positionSpring)},
              {"damper", FieldCodec<float>::write(v.positionDamper)},
              {"maxForce", FieldCodec<float>::write(v.maximumForce)}};
}

// The two X limits carry no atLeast because they may be negative; checkFields compares them as a
// pair instead.
HEIST_REGISTER(DrivenJoint) {
  return describe<DrivenJoint>("DrivenJoint")
      .base<Joint>()
      .field("axis", &DrivenJoint::axis)
      .field("secondaryAxis", &DrivenJoint::secondaryAxis)
      .unit("direction")
      .field("xMotion", &DrivenJoint::xMotion)
      .field("yMotion", &DrivenJoint::yMotion)
      .field("zMotion", &DrivenJoint::zMotion)
      .field("angularXMotion", &DrivenJoint::angularXMotion)
      .field("angularYMotion", &DrivenJoint::angularYMotion)
      .field("angularZMotion", &DrivenJoint::angularZMotion)
      .field("linearLimit", &DrivenJoint::linearLimit)
      .atLeast(0)
      .unit("units")
      .field("lowAngularXLimit", &DrivenJoint::lowAngularXLimit)
      .unit("degrees")
      .field("highAngularXLimit", &DrivenJoint::highAngularXLimit)
      .unit("degrees")
      .field("angularYLimit", &DrivenJoint::angularYLimit)
      .atLeast(0)
      .unit("degrees")
      .field("angularZLimit", &DrivenJoint::angularZLimit)
      .atLeast(0)
      .unit("degrees")
      .field("xDrive", &DrivenJoint::xDrive)
      .field("yzDrive", &DrivenJoint::yzDrive)
      .field("targetRotation", &DrivenJoint::targetRotation);
}

void DrivenJoint::setXDrive(const DriveSettings& d) { xDrive = d; }
void DrivenJoint::setYZDrive(const DriveSettings& d) { yzDrive = d; }
void DrivenJoint::setTargetRotation(const Quat& q) { targetRotation = q; }

// Builds a right-handed set of unit axes with x along the joint axis. Only the part of
// secondaryAxis square to x counts: axis (1, 0, 0) with secondary (1, 1, 0) gives z (0, 0, 1) and
// y (0, 1, 0), the identity.
Quat DrivenJoint::frame() const {
  Vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
  Vec3 z = glm::cross(x, secondaryAxis);
  if (glm::length(z) < 1e-6f) {
    // Secondary axis along the axis: any square one will do.
    z = glm::cross(x, std::abs(x.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0));
  }
  z = glm::normalize(z);
  // Already unit length, since z and x are unit and square to each other.
  Vec3 y = glm::cross(z, x);
  return glm::quat_cast(glm::mat3(x, y, z));
}

void DrivenJoint::fillParams(JointParams& p) const {
  constexpr float kRad = 3.14159265358979f / 180.0f;
  p.kind = JointParams::Kind::Driven;
  p.linear = {xMotion, yMotion, zMotion};
  p.angular = {angularXMotion, angularYMotion, angularZMotion};
  p.linearLimit = linearLimit;
  // X has separate low and high limits, while Y and Z have one value each. A limit of 90 degrees
  // becomes about 1.571; linearLimit above stays in units.
  p.lowX = lowAngularXLimit * kRad;
  p.highX = highAngularXLimit * kRad;
  p.limitY = angularYLimit * kRad;
  p.limitZ = angularZLimit * kRad;
  // Slot 0 drives X and slot 1 is shared by Y and Z, so this order must match whatever reads the
  // arrays.
  const DriveSettings* drives[2] = {&xDrive, &yzDrive};
  for (int i = 0; i < 2; ++i) {
    p.driveSpring[i] = drives[i]->positionSpring;
    p.driveDamper[i] = drives[i]->positionDamper;
    p.driveMax[i] = drives[i]->maximumForce;
  }
  // The joint frame heads for the inverse of the written target: identity holds the rest pose.
  p.target = toBt(glm::inverse(normalisedOrIdentity(targetRotation)));
}

void DrivenJoint::checkFields(const FieldProblems& problems) const {
  Joint::checkFields(problems);
  // The finite test comes separately because a NaN length would slip past the comparison.
  if (!isFinite(axis) || glm::length(axis) < 1e-6f)
    problems.fail("axis", "the joint axis must be a finite, non-zero direction");
  // Written as a negation so that a NaN limit fails too. Equal limits are accepted.
  if (!(lowAngularXLimit <= highAngularXLimit))
    problems.fail("lowAngularXLimit", "the low X limit must not be above the high X limit");
}

}  // namespace heist
