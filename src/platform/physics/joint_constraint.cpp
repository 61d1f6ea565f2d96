/*
 * Turns a joint's parameters and its two bodies' poses into solver rows. getInfo1 measures the
 * poses into rows_, with rows for locked axes, passed limits, active drives or a stretched or
 * squeezed spring. getInfo2, or a solver calling rowTerms, then turns each error into a target
 * velocity and impulse limits for the step length. Measuring must therefore come first in each
 * substep. Softness travels in rowInfo_, not in Bullet's cfm.
 */
#include "platform/physics/joint_constraint.h"

#include <algorithm>
#include <cmath>

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace heist {

bool JointParams::operator==(const JointParams& o) const {
  // syncJoints copies new parameters only when this is false, so a field left out here would not
  // reach the constraint when it alone changes.
  return kind == o.kind && linear == o.linear && angular == o.angular && linearLimit == o.linearLimit &&
         lowX == o.lowX && highX == o.highX && limitY == o.limitY && limitZ == o.limitZ &&
         std::equal(driveSpring, driveSpring + 2, o.driveSpring) &&
         std::equal(driveDamper, driveDamper + 2, o.driveDamper) && std::equal(driveMax, driveMax + 2, o.driveMax) &&
         target == o.target && spring == o.spring && damper == o.damper && minDistance == o.minDistance &&
         maxDistance == o.maxDistance && tolerance == o.tolerance && breakForce == o.breakForce &&
         breakTorque == o.breakTorque && erp == o.erp;
}

btVector3 rotationVector(const btQuaternion& qIn) {
  // q and -q are the same rotation, and w >= 0 picks the one of at most half a turn: 270 degrees
  // about x becomes 90 about -x.
  btQuaternion q = qIn.w() < 0 ? -qIn : qIn;
  btVector3 v(q.x(), q.y(), q.z());
  btScalar s = v.length();
  if (s < btScalar(1e-6)) return v * 2;  // small angles: 2 sin(a/2) ~ a
  btScalar angle = 2 * std::atan2(s, q.w());
  return v * (angle / s);
}

// Without b, Bullet's shared fixed body stands in at the identity pose, so anchorB and frameB are
// world values.
JointConstraint::JointConstraint(btRigidBody& a, btRigidBody* b, const btVector3& anchorA, const btVector3& anchorB,
                                 const btQuaternion& frameA, const btQuaternion& frameB)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b ? *b : getFixedBody()),
      anchorA_(anchorA),
      anchorB_(anchorB),
      frameA_(frameA),
      frameB_(frameB) {
  setUserConstraintType(kUserType);
}

btQuaternion JointConstraint::relativeRotation() const {
  btQuaternion fa = m_rbA.getWorldTransform().getRotation() * frameA_;
  btQuaternion fb = m_rbB.getWorldTransform().getRotation() * frameB_;
  return (fb.inverse() * fa).normalized();
}

JointConstraint::Row& JointConstraint::addRow(const btVector3& linear, const btVector3& angularA,
                                              const btVector3& angularB, btScalar error, bool angular, uint8_t axis) {
  // The 9 slots suffice: at most one linear, one angular and one drive row for each of three axes.
  Row& r = rows_[rowCount_++];
  // Slots are reused, so this clears the softness, cap and sign of the last measurement.
  r = Row{};
  r.linear = linear;
  r.angularA = angularA;
  r.angularB = angularB;
  r.error = error;
  r.info.angular = angular ? 1 : 0;
  r.info.axis = axis;
  return r;
}

void JointConstraint::measure() {
  rowCount_ = 0;
  const btTransform& ta = m_rbA.getWorldTransform();
  const btTransform& tb = m_rbB.getWorldTransform();
  btVector3 pA = ta * anchorA_;
  btVector3 pB = tb * anchorB_;
  btVector3 rA = pA - ta.getOrigin();
  btVector3 rB = pB - tb.getOrigin();
  btVector3 d = pB - pA;  // where A's anchor must go

  if (params.kind == JointParams::Kind::Spring) {
    btScalar len = d.length();
    // Coinciding anchors give no direction to push or pull along.
    if (len < btScalar(1e-6)) return;
    btVector3 n = d / len;
    // With maxDistance 2 and tolerance 0.1, anchors 2.5 apart give a pull with error 0.4; up to
    // 2.1 there is no row.
    btScalar far = params.maxDistance + params.tolerance;
    btScalar near = params.minDistance - params.tolerance;
    // The row's positive impulse moves A toward B: a pull when too far, a push (negated axis) when too near.
    if (len > far) {
      Row& r = addRow(n, rA.cross(n), -rB.cross(n), len - far, false, 0);
      r.soft = true;
      r.stiffness = params.spring;
      r.damping = params.damper;
      r.sign = 1;
    } else if (params.minDistance > 0 && len < near) {
      Row& r = addRow(-n, -rA.cross(n), rB.cross(n), near - len, false, 0);
      r.soft = true;
      r.stiffness = params.spring;
      r.damping = params.damper;
      r.sign = 1;
    }
    return;
  }

  btQuaternion fa = ta.getRotation() * frameA_;
  btQuaternion fb = tb.getRotation() * frameB_;
  btMatrix3x3 axesA(fa);
  btVector3 axis[3] = {axesA.getColumn(0), axesA.getColumn(1), axesA.getColumn(2)};

  // Linear: along A's joint frame axes, the anchors coincide (locked) or stay within a distance (limited).
  for (uint8_t i = 0; i < 3; ++i) {
    JointMotion m = params.linear[i];
    if (m == JointMotion::Free) continue;
    // With a limit of 0.5, an offset of 0.8 gives error 0.3 and sign 1, and -0.8 gives -0.3 and
    // sign -1. Inside the limit no row is made.
    btScalar offset = d.dot(axis[i]);
    if (m == JointMotion::Locked) {
      addRow(axis[i], rA.cross(axis[i]), -rB.cross(axis[i]), offset, false, i);
    } else if (offset > params.linearLimit) {
      addRow(axis[i], rA.cross(axis[i]), -rB.cross(axis[i]), offset - params.linearLimit, false, i).sign = 1;
    } else if (offset < -params.linearLimit) {
      addRow(axis[i], rA.cross(axis[i]), -rB.cross(axis[i]), offset + params.linearLimit, false, i).sign = -1;
    }
  }

  // Angular: the joint frame's rotation relative to B's, as a rotation vector on A's frame axes (no Euler
  // angles, so nothing special happens at 90 degrees).
  btQuaternion rel = (fb.inverse() * fa).normalized();
  // A rotation leaves its own axis unchanged, so these components read the same on A's axes as on
  // B's.
  btVector3 r = rotationVector(rel);
  btVector3 toRest = -r;  // rotation that brings A's frame back to rest
  const btScalar low[3] = {params.lowX, -params.limitY, -params.limitZ};
  const btScalar high[3] = {params.highX, params.limitY, params.limitZ};
  for (uint8_t i = 0; i < 3; ++i) {
    JointMotion m = params.angular[i];
    if (m == JointMotion::Locked) {
      addRow(btVector3(0, 0, 0), axis[i], -axis[i], toRest[i], true, i);
    } else if (m == JointMotion::Limited) {
      // One-sided like the linear limits: with high 0.5 and r 0.7 the error is -0.2 and only
      // negative impulses are allowed.
      if (r[i] < low[i])
        addRow(btVector3(0, 0, 0), axis[i], -axis[i], low[i] - r[i], true, i).sign = 1;
      else if (r[i] > high[i])
        addRow(btVector3(0, 0, 0), axis[i], -axis[i], high[i] - r[i], true, i).sign = -1;
    }
  }

  // Drives: toward the target, the error again a rotation vector, this time of the rotation from the
  // frame's current rotation to the target, on A's frame axes.
  btQuaternion toTarget = (rel.inverse() * params.target).normalized();
  // At 30 degrees about x with a target of 90, e is 60 degrees about x.
  btVector3 e = rotationVector(toTarget);
  for (uint8_t i = 0; i < 3; ++i) {
    // The hard row already holds a locked axis, while a limited one can have both a limit row and
    // a drive row.
    if (params.angular[i] == JointMotion::Locked) continue;
    int k = i == 0 ? 0 : 1;
    // rowTerms divides by damping + h * stiffness, which would be zero for such a drive.
    if (params.driveSpring[k] <= 0 && params.driveDamper[k] <= 0) continue;
    Row& row = addRow(btVector3(0, 0, 0), axis[i], -axis[i], e[i], true, i);
    row.soft = true;
    row.stiffness = params.driveSpring[k];
    row.damping = params.driveDamper[k];
    row.maxForce = params.driveMax[k];
  }
}

void JointConstraint::getInfo1(btConstraintInfo1* info) {
  // With no rows the joint stops acting in later substeps, even before the constraint is taken out
  // of the world.
  if (broken) {
    info->m_numConstraintRows = 0;
    info->nub = 0;
    return;
  }
  measure();
  info->m_numConstraintRows = rowCount_;
  info->nub = 0;
}

void JointConstraint::rowTerms(int i, btScalar h, btScalar& error, btScalar& lower, btScalar& upper) {
  Row& r = rows_[i];
  lower = -SIMD_INFINITY, upper = SIMD_INFINITY;
  if (r.soft) {
    // Implicit spring-damper (k, c) at step h: beta = h k / (c + h k), gamma = 1 / (h (c + h k)).
    btScalar denom = r.damping + h * r.stiffness;
    // With k 1000, c 10 and h 0.01, denom is 20, beta 0.5 and gamma 5; an error of 0.1 asks for a
    // velocity of 5. With k 0 the error term vanishes and the row only damps.
    btScalar beta = h * r.stiffness / denom;
    r.info.gamma = float(1 / (h * denom));
    error = beta / h * r.error;
    if (std::isfinite(r.maxForce)) {
      // The limits are impulses, force times step: 50 N over 0.01 s allows 0.5 either way.
      lower = -r.maxForce * h;
      upper = r.maxForce * h;
    }
  } else {
    r.info.gamma = 0;
    error = params.erp / h * r.error;
  }
  // Applied after the force cap, so a one-sided row loses one direction and keeps its cap in the
  // other.
  if (r.sign > 0) lower = 0;
  if (r.sign < 0) upper = 0;
  rowInfo_[i] = r.info;
}

void JointConstraint::getInfo2(btConstraintInfo2* info) {
  const int s = info->rowskip;
  const btScalar h = 1 / info->fps;
  for (int i = 0; i < rowCount_; ++i) {
    const Row& r = rows_[i];
    btScalar* j1l = info->m_J1linearAxis + i * s;
    btScalar* j1a = info->m_J1angularAxis + i * s;
    btScalar* j2a = info->m_J2angularAxis + i * s;
    for (int k = 0; k < 3; ++k) {
      j1l[k] = r.linear[k];
      j1a[k] = r.angularA[k];
      j2a[k] = r.angularB[k];
    }
    if (info->m_J2linearAxis) {
      btScalar* j2l = info->m_J2linearAxis + i * s;
      for (int k = 0; k < 3; ++k) j2l[k] = -r.linear[k];
    }
    rowTerms(i, h, info->m_constraintError[i * s], info->m_lowerLimit[i * s], info->m_upperLimit[i * s]);
    // The softness is already in gamma, which the solver adds to the effective mass itself.
    info->cfm[i * s] = 0;
  }
}

}  // namespace heist
