/*
 * Describes the spring joint's fields for the scene data and hands their values to the physics as
 * JointParams. The setters store whatever they are given, so out-of-range values are corrected
 * only in fillParams, on the copy, while checkFields reports crossed distances as a problem.
 */
#include "platform/physics/spring_joint.h"

#include <cmath>

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(SpringJoint) {
  return describe<SpringJoint>("SpringJoint")
      .base<Joint>()
      .field("spring", &SpringJoint::spring)
      .atLeast(0)
      .unit("N per unit")
      .field("damper", &SpringJoint::damper)
      .atLeast(0)
      .unit("N s per unit")
      .field("minDistance", &SpringJoint::minDistance)
      .atLeast(0)
      .unit("units")
      .field("maxDistance", &SpringJoint::maxDistance)
      .atLeast(0)
      .unit("units")
      .field("tolerance", &SpringJoint::tolerance)
      .atLeast(0)
      .unit("units");
}

void SpringJoint::setSpring(float k) { spring = k; }
void SpringJoint::setDamper(float c) { damper = c; }

void SpringJoint::fillParams(JointParams& p) const {
  p.kind = JointParams::Kind::Spring;
  p.spring = std::max(spring, 0.0f);
  p.damper = std::max(damper, 0.0f);
  // The upper limit is never below the lower one: a minimum of 2 with a maximum of 1 goes out as 2
  // and 2.
  p.minDistance = minDistance;
  p.maxDistance = std::max(maxDistance, minDistance);
  p.tolerance = std::max(tolerance, 0.0f);
}

void SpringJoint::checkFields(const FieldProblems& problems) const {
  Joint::checkFields(problems);
  if (minDistance > maxDistance) problems.fail("minDistance", "minDistance must not be above maxDistance");
}

}  // namespace heist
