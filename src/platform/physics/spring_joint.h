// A spring between two anchors: pulls once they are more than maxDistance (+ tolerance) apart and pushes
// once nearer than minDistance; rotation is free. The hands hold loot with it. Its spring is implicit, so
// any stiffness holds (no silent clamping of the stiffness). Owned by the object.
#pragma once

#include "platform/physics/joint.h"

namespace heist {

class SpringJoint : public Joint {
  HEIST_COMPONENT(SpringJoint)
 public:
  float spring = 10.0f;      // N per unit of stretch
  float damper = 0.2f;       // N per unit per second
  float minDistance = 0.0f;  // units
  float maxDistance = 0.0f;  // units
  float tolerance = 0.025f;  // units of slack beyond the distance limits

  void setSpring(float k);
  void setDamper(float c);

  void fillParams(JointParams& p) const override;
  void checkFields(const FieldProblems& problems) const override;
};

}  // namespace heist
