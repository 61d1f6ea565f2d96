#include "platform/physics/soft_row_solver.h"

#include <cmath>

#include "platform/physics/joint_constraint.h"

namespace heist {

namespace {

JointConstraint* ours(const btSolverConstraint& row) {
  auto* c = static_cast<btTypedConstraint*>(row.m_originalContactPoint);
  if (c == nullptr || c->getUserConstraintType() != JointConstraint::kUserType) return nullptr;
  return static_cast<JointConstraint*>(c);
}

}  // namespace

// The solver's lists get the room a busy island needs at once (a 600 s island run peaks at 66 bodies, 256
// contact rows, 101 joint rows), so a grab in the middle of a round does not grow them.
SoftRowSolver::SoftRowSolver() {
  m_tmpSolverBodyPool.reserve(128);
  for (auto* rows : {&m_tmpSolverContactConstraintPool, &m_tmpSolverContactFrictionConstraintPool}) rows->reserve(512);
  m_tmpSolverNonContactConstraintPool.reserve(256);
  for (auto* order : {&m_orderTmpConstraintPool, &m_orderFrictionConstraintPool}) order->reserve(512);
  m_orderNonContactConstraintPool.reserve(256);
  m_tmpConstraintSizesPool.reserve(64);
}

btScalar SoftRowSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
  // A constraint's rows are contiguous and in the order its getInfo2 wrote them.
  JointConstraint* current = nullptr;
  int index = 0;
  for (int i = 0; i < m_tmpSolverNonContactConstraintPool.size(); ++i) {
    btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[i];
    JointConstraint* c = ours(row);
    if (c != current) {
      current = c;
      index = 0;
    }
    if (c == nullptr || index >= c->rowCount()) continue;
    float gamma = c->row(index++).gamma;
    if (gamma <= 0 || row.m_jacDiagABInv <= 0) continue;
    // Stock: jacDiagABInv = 1/K and rhs = (error - relativeVelocity) / K.
    btScalar k = 1 / row.m_jacDiagABInv;
    btScalar inv = 1 / (k + gamma);
    row.m_rhs *= inv * k;
    row.m_rhsPenetration = 0;
    row.m_cfm = gamma * inv;
    row.m_jacDiagABInv = inv;
  }
  return result;
}

btScalar SoftRowSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                      const btContactSolverInfo& info) {
  // Break tests: the joint's force (and torque) this substep is the length of its linear (angular) row
  // impulses summed per frame axis, over the substep's length.
  const btScalar h = info.m_timeStep;
  int n = m_tmpSolverNonContactConstraintPool.size();
  int i = 0;
  while (i < n) {
    JointConstraint* c = ours(m_tmpSolverNonContactConstraintPool[i]);
    if (c == nullptr) {
      ++i;
      continue;
    }
    btVector3 force(0, 0, 0), torque(0, 0, 0);
    int index = 0;
    for (; i < n && ours(m_tmpSolverNonContactConstraintPool[i]) == c; ++i, ++index) {
      if (index >= c->rowCount()) continue;
      const JointConstraint::RowInfo& r = c->row(index);
      btScalar impulse = m_tmpSolverNonContactConstraintPool[i].m_appliedImpulse;
      (r.angular ? torque : force)[r.axis] += impulse;
    }
    if (force.length() > c->params.breakForce * h || torque.length() > c->params.breakTorque * h) {
      c->broken = true;
      c->setEnabled(false);
    }
  }
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

}  // namespace heist
