// The one Bullet constraint behind every joint component (driven, spring, fixed). Its angular drives
// and the spring are implicit springs: soft rows whose error feedback (beta) and softness (gamma) come
// from stiffness and damping at the substep, solved by SoftRowSolver, which puts gamma into the row's
// effective mass. Bullet's own spring constraints apply springs explicitly and either clamp the
// stiffness or blow up at the game's strengths. Owned by its Joint component. Physics-internal.
#pragma once

#include <array>
#include <cstdint>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

namespace heist {

enum class JointMotion : uint8_t { Locked, Limited, Free };

struct JointParams {
  enum class Kind : uint8_t { Driven, Spring } kind = Kind::Driven;
  // Along and about the joint frame's axes (x = axis, y = secondary axis, z = their cross product).
  std::array<JointMotion, 3> linear{JointMotion::Free, JointMotion::Free, JointMotion::Free};
  std::array<JointMotion, 3> angular{JointMotion::Free, JointMotion::Free, JointMotion::Free};
  float linearLimit = 0.0f;            // units from the anchor, for Limited linear axes
  float lowX = 0.0f, highX = 0.0f;     // radians, about x
  float limitY = 0.0f, limitZ = 0.0f;  // radians, symmetric, about y and z
  // Angular drives: index 0 about x, 1 about y and z.
  float driveSpring[2] = {0.0f, 0.0f};
  float driveDamper[2] = {0.0f, 0.0f};
  float driveMax[2] = {0.0f, 0.0f};
  // The rotation the drives pull the joint frame to, relative to its rest (unit).
  btQuaternion target = btQuaternion::getIdentity();
  // Spring joints: a pull once the anchors are more than maxDistance + tolerance apart, a push once
  // nearer than minDistance - tolerance.
  float spring = 0.0f, damper = 0.0f, minDistance = 0.0f, maxDistance = 0.0f, tolerance = 0.0f;
  float breakForce = INFINITY;   // N
  float breakTorque = INFINITY;  // N m
  float erp = 0.5f;              // share of a hard row's error corrected per substep
  bool operator==(const JointParams& o) const;
};

class JointConstraint : public btTypedConstraint {
 public:
  static constexpr int kUserType = 0x4A4F4E54;  // marks our constraints for the solver

  // Row data the solver reads after getInfo2: the softness and what the row counts toward breaking.
  struct RowInfo {
    float gamma = 0.0f;   // 0 for a hard row
    uint8_t angular = 0;  // 1 when the row carries torque
    uint8_t axis = 0;     // joint frame axis 0..2 (the spring's row uses 0)
  };
  static constexpr int kMaxRows = 9;

  // a: the part's body; b: the connected body, or null for the world. Anchors and frames in each body's
  // local space (the world's for a null b).
  JointConstraint(btRigidBody& a, btRigidBody* b, const btVector3& anchorA, const btVector3& anchorB,
                  const btQuaternion& frameA, const btQuaternion& frameB);

  JointParams params;
  bool broken = false;  // set by the solver when a break threshold was passed in a substep

  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

  int rowCount() const { return rowCount_; }
  // Row i as getInfo2 writes it, for a solver that takes it without Bullet's layout: its Jacobian (body
  // B's linear part is the negated linear one) and, for a substep of h seconds, its right-hand side and
  // limits (cfm is 0). Sets the row's softness as getInfo2 does.
  const btVector3& rowLinear(int i) const { return rows_[i].linear; }
  const btVector3& rowAngularA(int i) const { return rows_[i].angularA; }
  const btVector3& rowAngularB(int i) const { return rows_[i].angularB; }
  void rowTerms(int i, btScalar h, btScalar& error, btScalar& lower, btScalar& upper);
  const btVector3& anchorA() const { return anchorA_; }
  const btVector3& anchorB() const { return anchorB_; }
  const btQuaternion& frameA() const { return frameA_; }
  const btQuaternion& frameB() const { return frameB_; }
  const RowInfo& row(int i) const { return rowInfo_[i]; }
  // The relative rotation of the joint frames now (identity at rest), for tests and tools.
  btQuaternion relativeRotation() const;

 private:
  // A row as measured in getInfo1; getInfo2 turns it into Bullet's terms for the substep's length.
  struct Row {
    btVector3 linear{0, 0, 0};  // on body A; body B gets the negation
    btVector3 angularA{0, 0, 0};
    btVector3 angularB{0, 0, 0};
    btScalar error = 0;  // the position error the row closes, units or radians
    bool soft = false;   // an implicit spring (stiffness, damping) rather than a hard row
    btScalar stiffness = 0, damping = 0;
    btScalar maxForce = SIMD_INFINITY;  // cap of a soft row, N or N m
    int8_t sign = 0;                    // 0 both ways; +1 only positive impulses; -1 only negative
    RowInfo info;
  };
  void measure();
  Row& addRow(const btVector3& linear, const btVector3& angularA, const btVector3& angularB, btScalar error,
              bool angular, uint8_t axis);

  btVector3 anchorA_, anchorB_;
  btQuaternion frameA_, frameB_;
  std::array<Row, kMaxRows> rows_;
  std::array<RowInfo, kMaxRows> rowInfo_;
  int rowCount_ = 0;
};

// The rotation vector (axis times angle, shortest way) of a unit quaternion.
btVector3 rotationVector(const btQuaternion& q);

}  // namespace heist
