// Bullet's sequential impulse solver with our joints' soft rows regularised properly. Stock Bullet
// solves a row with the effective mass 1/K and subtracts cfm * impulse; with a soft row's gamma above
// K that iteration diverges. Here, after the stock set-up, each soft row of a JointConstraint gets the
// effective mass 1/(K + gamma), its right-hand side rescaled to match, and cfm gamma/(K + gamma): the
// implicit spring-damper converges for any stiffness. The same pass tests break thresholds after the
// solve. The joints' rows are set up and solved by a pass of our own over rows laid out four lanes wide,
// which does Bullet's arithmetic in Bullet's order (the same result to the bit) with fewer instructions;
// the contacts' and friction rows, which Bullet sets up, are solved by the same pass. Bodies stay
// Bullet's. Islands without any joint (loose props: crates, loot,
// dropped boxes) may be solved at their own number of contact iterations, apart from the islands that
// have joints (the robber), which are solved exactly as before. Owned by the physics world (or a
// benchmark's bare world). Physics-internal.
#pragma once

#include <vector>

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include "platform/physics/joint_constraint.h"

namespace heist {

class SoftRowSolver : public btSequentialImpulseConstraintSolver {
 public:
  SoftRowSolver();

  // Contact iterations for islands without any joint; 0: the world's contact iterations, as for any island.
  int propIterations = 0;
  // False: the joints' and contacts' rows go through Bullet's own resolver, for tests and benchmarks to
  // compare.
  bool ownRowPass = true;

  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info,
                                btIDebugDraw* debugDrawer) override;

 private:
  // The batch split by whether the body's (manifold's) island has a joint; kept to reuse their room.
  btAlignedObjectArray<int> jointedIslands_;
  btAlignedObjectArray<btCollisionObject*> jointedBodies_, propBodies_;
  btAlignedObjectArray<btPersistentManifold*> jointedManifolds_, propManifolds_;

 public:
  // A joint row for our pass (public for the pass's helpers). Lanes: body A's linear and angular part,
  // body B's linear and angular part, so one lane-wise (x + y) + z gives the four dot products Bullet
  // works out one after another.
  struct alignas(16) Row {
    float jx[4], jy[4], jz[4];  // the row's Jacobian: normal1, relpos1 x normal, normal2, relpos2 x normal
    float mx[4], my[4], mz[4];  // what a unit impulse adds to the bodies' velocity changes (0 for the world)
    float rhs, cfm, jacDiagInv, lower, upper, applied;
    Row() {}  // every field is written as the row is set up: no zeroing first
  };

 private:
  // A constraint's rows: contiguous, on the same two solver bodies, solved for the same iterations.
  struct Run {
    int bodyA, bodyB;
    int first, count;  // in rows_ (fast) or in the non-contact pool (Bullet's resolver)
    int iterations;
    bool fast;      // unit linear and angular factors: our pass; otherwise Bullet's resolver on the pool rows
    bool withNext;  // solved side by side with the next run (no body Bullet moves in common)
    JointConstraint* constraint;
  };
  static void soften(btScalar& rhs, btScalar& cfm, btScalar& jacDiagABInv, float gamma);
  void convertOwnJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info);
  void packFastRows(JointConstraint& c, const btSolverBody& a, const btSolverBody& b, btScalar h, btScalar damping);
  btScalar solveJointRows(int iteration, const btContactSolverInfo& info);
  bool passReady_ = false;  // this group's joint rows are packed for our pass
  std::vector<Row> rows_;
  std::vector<Run> runs_;

  // The contacts' rows (each contact point's push apart, then its friction rows) packed the same way, in
  // Bullet's order: consecutive rows on the same two bodies (a manifold's points) make one run.
  struct ContactRun {
    int bodyA, bodyB;
    int first, count;       // in contactRows_ or frictionRows_
    bool withNext = false;  // solved side by side with the next run (no body Bullet moves in common)
  };
  struct FrictionLink {
    float friction;  // the friction row's coefficient
    int normal;      // the contact row whose push sets its limits
  };
  bool packContacts(const btContactSolverInfo& info);
  void pairRuns(std::vector<ContactRun>& runs);
  btScalar solveContactRows(const btContactSolverInfo& info, btScalar residual);
  void unpackContacts();
  bool contactsReady_ = false;  // this group's contact and friction rows are packed for our pass
  std::vector<Row> contactRows_, frictionRows_;
  std::vector<FrictionLink> frictionLinks_;
  std::vector<ContactRun> contactRuns_, frictionRuns_;
};

}  // namespace heist
