// Bullet's sequential impulse solver with our joints' soft rows regularised properly. Stock Bullet
// solves a row with the effective mass 1/K and subtracts cfm * impulse; with a soft row's gamma above
// K that iteration diverges. Here, after the stock set-up, each soft row of a JointConstraint gets the
// effective mass 1/(K + gamma), its right-hand side rescaled to match, and cfm gamma/(K + gamma): the
// implicit spring-damper converges for any stiffness. The same pass tests break thresholds after the
// solve. Owned by the physics world (or a benchmark's bare world). Physics-internal.
#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace heist {

class SoftRowSolver : public btSequentialImpulseConstraintSolver {
 public:
  SoftRowSolver();

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;
};

}  // namespace heist
