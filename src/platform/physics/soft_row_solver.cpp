#include "platform/physics/soft_row_solver.h"

#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/physics/joint_constraint.h"

namespace heist {

namespace {

JointConstraint* ours(const btSolverConstraint& row) {
  auto* c = static_cast<btTypedConstraint*>(row.m_originalContactPoint);
  if (c == nullptr || c->getUserConstraintType() != JointConstraint::kUserType) return nullptr;
  return static_cast<JointConstraint*>(c);
}

int islandOf(const btCollisionObject& a, const btCollisionObject& b) {
  return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

}  // namespace

// Bullet hands the solver several small islands at once (a batch). Rows of different islands share no
// body, so a jointed island solved on its own comes out the same, bit for bit, as in the batch: the
// islands with a joint are solved with the world's settings, and the rest apart at propIterations.
btScalar SoftRowSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                   int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                   btDispatcher* dispatcher) {
  using Base = btSequentialImpulseConstraintSolver;
  if (propIterations <= 0 || propIterations == info.m_numIterations)
    return Base::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
                            debugDrawer, dispatcher);
  jointedIslands_.resize(0);
  for (int i = 0; i < numConstraints; ++i) {
    int id = islandOf(constraints[i]->getRigidBodyA(), constraints[i]->getRigidBodyB());
    if (id >= 0 && jointedIslands_.findLinearSearch(id) == jointedIslands_.size()) jointedIslands_.push_back(id);
  }
  auto jointed = [&](int id) { return id >= 0 && jointedIslands_.findLinearSearch(id) < jointedIslands_.size(); };
  jointedBodies_.resize(0);
  propBodies_.resize(0);
  for (int i = 0; i < numBodies; ++i) (jointed(bodies[i]->getIslandTag()) ? jointedBodies_ : propBodies_).push_back(bodies[i]);
  jointedManifolds_.resize(0);
  propManifolds_.resize(0);
  for (int i = 0; i < numManifolds; ++i) {
    btPersistentManifold* m = manifolds[i];
    (jointed(islandOf(*m->getBody0(), *m->getBody1())) ? jointedManifolds_ : propManifolds_).push_back(m);
  }
  if (propBodies_.size() == 0)
    return Base::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
                            debugDrawer, dispatcher);
  if (jointedBodies_.size() > 0 || numConstraints > 0)
    Base::solveGroup(jointedBodies_.size() ? &jointedBodies_[0] : nullptr, jointedBodies_.size(),
                     jointedManifolds_.size() ? &jointedManifolds_[0] : nullptr, jointedManifolds_.size(),
                     constraints, numConstraints, info, debugDrawer, dispatcher);
  btContactSolverInfo props = info;
  props.m_numIterations = propIterations;
  return Base::solveGroup(&propBodies_[0], propBodies_.size(), propManifolds_.size() ? &propManifolds_[0] : nullptr,
                          propManifolds_.size(), nullptr, 0, props, debugDrawer, dispatcher);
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
