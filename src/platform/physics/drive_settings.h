// An angular joint drive: how hard a DrivenJoint pulls its part toward the target rotation. A value the
// game builds and hands to joints (BalanceOn, PoseOn, DriveOff); joints keep their own copies.
#pragma once

#include <cmath>

#include "platform/scene/fields.h"

namespace heist {

struct DriveSettings {
  float positionSpring = 0.0f;    // torque per radian of error, N m / rad
  float positionDamper = 0.0f;    // torque per radian per second of error rate, N m s / rad
  float maximumForce = INFINITY;  // the drive's torque never exceeds this, N m
  friend bool operator==(const DriveSettings&, const DriveSettings&) = default;
};

// In scene files: {"spring": 500, "damper": 0, "maxForce": "inf"}; omitted keys keep their defaults.
template <>
struct FieldCodec<DriveSettings> {
  static std::string typeName() { return "drive {\"spring\": .., \"damper\": .., \"maxForce\": ..}"; }
  static void read(DriveSettings& out, const Json& v, LoadContext& ctx);
  static Json write(const DriveSettings& v);
};

}  // namespace heist
