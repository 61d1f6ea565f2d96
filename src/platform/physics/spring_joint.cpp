#include "platform/physics/spring_joint.h"

#include <cmath>

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(SpringJoint) {
  return describe<SpringJoint>("SpringJoint")
      .base<Joint>()
      .field("spring", &SpringJoint::spring)
      .field("damper", &SpringJoint::damper)
      .field("minDistance", &SpringJoint::minDistance)
      .field("maxDistance", &SpringJoint::maxDistance)
      .field("tolerance", &SpringJoint::tolerance);
}

void SpringJoint::setSpring(float k) { spring = k; }
void SpringJoint::setDamper(float c) { damper = c; }

void SpringJoint::fillParams(JointParams& p) const {
  p.kind = JointParams::Kind::Spring;
  p.spring = std::max(spring, 0.0f);
  p.damper = std::max(damper, 0.0f);
  p.minDistance = minDistance;
  p.maxDistance = std::max(maxDistance, minDistance);
  p.tolerance = std::max(tolerance, 0.0f);
}

void SpringJoint::checkFields(const FieldProblems& problems) const {
  Joint::checkFields(problems);
  auto check = [&](float v, const char* name, const char* what) {
    if (!std::isfinite(v) || v < 0) problems.fail(name, what);
  };
  check(spring, "spring", "a spring is a finite stiffness, 0 or more N per unit");
  check(damper, "damper", "a damper is a finite rate, 0 or more N s per unit");
  check(minDistance, "minDistance", "a distance is finite, 0 or more");
  check(maxDistance, "maxDistance", "a distance is finite, 0 or more");
  check(tolerance, "tolerance", "a tolerance is finite, 0 or more");
  if (minDistance > maxDistance) problems.fail("minDistance", "minDistance must not be above maxDistance");
}

}  // namespace heist
