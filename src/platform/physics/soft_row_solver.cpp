#include "platform/physics/soft_row_solver.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The joint pass repeats Bullet's row arithmetic operation for operation; a fused multiply-add would
// round differently from Bullet's own build and change how the robber moves.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__) && (defined(__FMA__) || defined(__FMA4__))
#pragma GCC optimize("fp-contract=off")
#endif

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

void setLanes(float* out, float a, float b, float c, float d) { out[0] = a, out[1] = b, out[2] = c, out[3] = d; }

// A row's Jacobian (normal1, relpos1 x normal, normal2, relpos2 x normal) and what a unit impulse adds
// to the bodies' velocity changes, transposed into the pass's lanes.
void setRowLanes(SoftRowSolver::Row& p, const btVector3& n1, const btVector3& a1, const btVector3& n2,
                 const btVector3& a2, const btVector3& linA, const btVector3& movA, const btVector3& linB,
                 const btVector3& movB) {
  setLanes(p.jx, n1.x(), a1.x(), n2.x(), a2.x());
  setLanes(p.jy, n1.y(), a1.y(), n2.y(), a2.y());
  setLanes(p.jz, n1.z(), a1.z(), n2.z(), a2.z());
  setLanes(p.mx, linA.x(), movA.x(), linB.x(), movB.x());
  setLanes(p.my, linA.y(), movA.y(), linB.y(), movB.y());
  setLanes(p.mz, linA.z(), movA.z(), linB.z(), movB.z());
}

int islandOf(const btCollisionObject& a, const btCollisionObject& b) {
  return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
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
  runs_.reserve(256);
  for (auto* rows : {&contactRows_, &frictionRows_}) rows->reserve(512);
  frictionLinks_.reserve(512);
  for (auto* runs : {&contactRuns_, &frictionRuns_}) runs->reserve(256);
}

// Bullet hands the solver several small islands at once (a batch). Rows of different islands share no
// body, so a jointed island solved on its own comes out the same, bit for bit, as in the batch: the
// islands with a joint are solved with the world's settings, and the rest apart at propIterations.
btScalar SoftRowSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                   int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                   btDispatcher* dispatcher) {
  using Base = btSequentialImpulseConstraintSolver;
  if (propIterations <= 0 || propIterations == info.m_numIterations)
    return Base::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer,
                            dispatcher);
  jointedIslands_.resize(0);
  for (int i = 0; i < numConstraints; ++i) {
    int id = islandOf(constraints[i]->getRigidBodyA(), constraints[i]->getRigidBodyB());
    if (id >= 0 && jointedIslands_.findLinearSearch(id) == jointedIslands_.size()) jointedIslands_.push_back(id);
  }
  auto jointed = [&](int id) { return id >= 0 && jointedIslands_.findLinearSearch(id) < jointedIslands_.size(); };
  jointedBodies_.resize(0);
  propBodies_.resize(0);
  for (int i = 0; i < numBodies; ++i)
    (jointed(bodies[i]->getIslandTag()) ? jointedBodies_ : propBodies_).push_back(bodies[i]);
  jointedManifolds_.resize(0);
  propManifolds_.resize(0);
  for (int i = 0; i < numManifolds; ++i) {
    btPersistentManifold* m = manifolds[i];
    (jointed(islandOf(*m->getBody0(), *m->getBody1())) ? jointedManifolds_ : propManifolds_).push_back(m);
  }
  if (propBodies_.size() == 0)
    return Base::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer,
                            dispatcher);
  if (jointedBodies_.size() > 0 || numConstraints > 0)
    Base::solveGroup(jointedBodies_.size() ? &jointedBodies_[0] : nullptr, jointedBodies_.size(),
                     jointedManifolds_.size() ? &jointedManifolds_[0] : nullptr, jointedManifolds_.size(), constraints,
                     numConstraints, info, debugDrawer, dispatcher);
  btContactSolverInfo props = info;
  props.m_numIterations = propIterations;
  return Base::solveGroup(&propBodies_[0], propBodies_.size(), propManifolds_.size() ? &propManifolds_[0] : nullptr,
                          propManifolds_.size(), nullptr, 0, props, debugDrawer, dispatcher);
}

btScalar SoftRowSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  using Base = btSequentialImpulseConstraintSolver;
  passReady_ = false;
  contactsReady_ = false;
  rows_.clear();
  runs_.clear();
  // Our pass takes the joints' rows when Bullet would solve them in their stored order (no shuffling)
  // and every constraint is ours: Bullet sets up the bodies and contacts, we the joints' rows.
  bool own = ownRowPass && !(info.m_solverMode & SOLVER_RANDMIZE_ORDER);
  for (int i = 0; i < numConstraints && own; ++i)
    own = constraints[i]->getUserConstraintType() == JointConstraint::kUserType &&
          constraints[i]->getJointFeedback() == nullptr;
  if (own) {
    btScalar result =
        Base::solveGroupCacheFriendlySetup(bodies, numBodies, manifolds, numManifolds, nullptr, 0, info, debugDrawer);
    convertOwnJoints(constraints, numConstraints, info);
    contactsReady_ = packContacts(info);
    return result;
  }
  btScalar result = Base::solveGroupCacheFriendlySetup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                       numConstraints, info, debugDrawer);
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
    soften(row.m_rhs, row.m_cfm, row.m_jacDiagABInv, c->row(index++).gamma);
    row.m_rhsPenetration = 0;
  }
  return result;
}

// A soft row's effective mass 1/(K + gamma) in place of Bullet's 1/K, its right-hand side rescaled to
// match, and cfm gamma/(K + gamma).
void SoftRowSolver::soften(btScalar& rhs, btScalar& cfm, btScalar& jacDiagABInv, float gamma) {
  if (gamma <= 0 || jacDiagABInv <= 0) return;
  // Stock: jacDiagABInv = 1/K and rhs = (error - relativeVelocity) / K.
  btScalar k = 1 / jacDiagABInv;
  btScalar inv = 1 / (k + gamma);
  rhs *= inv * k;
  cfm = gamma * inv;
  jacDiagABInv = inv;
}

// Bullet's conversion of a constraint into solver rows (its convertJoints and convertJoint), the same
// arithmetic in the same order, straight into our pass's rows: no zeroed Bullet rows, no copies. A
// constraint on a body Bullet moves with other than unit linear and angular factors keeps Bullet's rows
// and resolver.
void SoftRowSolver::convertOwnJoints(btTypedConstraint** constraints, int numConstraints,
                                     const btContactSolverInfo& info) {
  auto unit = [](const btSolverBody& b) {
    return b.m_originalBody == nullptr ||
           (b.m_linearFactor == btVector3(1, 1, 1) && b.m_angularFactor == btVector3(1, 1, 1));
  };
  for (int i = 0; i < numConstraints; ++i) {
    auto* c = static_cast<JointConstraint*>(constraints[i]);
    c->internalSetAppliedImpulse(0);
    if (!c->isEnabled()) continue;
    btTypedConstraint::btConstraintInfo1 info1;
    c->getInfo1(&info1);
    const int n = info1.m_numConstraintRows;
    if (n == 0) continue;
    btRigidBody& rbA = c->getRigidBodyA();
    btRigidBody& rbB = c->getRigidBodyB();
    const int idA = getOrInitSolverBody(rbA, info.m_timeStep);
    const int idB = getOrInitSolverBody(rbB, info.m_timeStep);
    const btSolverBody& a = m_tmpSolverBodyPool[idA];
    const btSolverBody& b = m_tmpSolverBodyPool[idB];
    const int iterations =
        c->getOverrideNumSolverIterations() > 0 ? c->getOverrideNumSolverIterations() : info.m_numIterations;
    if (iterations > m_maxOverrideNumSolverIterations) m_maxOverrideNumSolverIterations = iterations;

    // The rows as the constraint's getInfo2 writes them (with the substep as it sees it, 1 / fps), read
    // straight from the constraint: no rows in Bullet's layout to fill and read back.
    const btScalar fps = 1.f / info.m_timeStep;
    const btScalar h = 1 / fps;

    Run run{idA, idB, 0, n, iterations, idA != idB && unit(a) && unit(b), false, c};
    run.first = run.fast ? int(rows_.size()) : m_tmpSolverNonContactConstraintPool.size();
#if defined(__SSE__)
    if (run.fast) {
      packFastRows(*c, a, b, h, info.m_damping);
      runs_.push_back(run);
      continue;
    }
#endif
    const btVector3 zero(0, 0, 0);
    for (int j = 0; j < n; ++j) {
      btScalar positionalError, lower, upper;
      c->rowTerms(j, h, positionalError, lower, upper);
      const btScalar threshold = c->getBreakingImpulseThreshold();
      if (upper >= threshold) upper = threshold;
      if (lower <= -threshold) lower = -threshold;
      const btVector3 &n1 = c->rowLinear(j), &a1 = c->rowAngularA(j), &a2 = c->rowAngularB(j);
      const btVector3 n2 = -n1;
      const btVector3 angA = rbA.getInvInertiaTensorWorld() * a1 * rbA.getAngularFactor();
      const btVector3 angB = rbB.getInvInertiaTensorWorld() * a2 * rbB.getAngularFactor();
      btScalar jac;
      {
        btVector3 iMJlA = n1 * rbA.getInvMass();
        btVector3 iMJaA = rbA.getInvInertiaTensorWorld() * a1;
        btVector3 iMJlB = n2 * rbB.getInvMass();
        btVector3 iMJaB = rbB.getInvInertiaTensorWorld() * a2;
        btScalar sum = iMJlA.dot(n1);
        sum += iMJaA.dot(a1);
        sum += iMJlB.dot(n2);
        sum += iMJaB.dot(a2);
        btScalar fsum = btFabs(sum);
        btScalar sorRelaxation = 1.f;
        jac = fsum > SIMD_EPSILON ? sorRelaxation / sum : 0.f;
      }
      btScalar rhs;
      {
        btVector3 forceA = a.m_originalBody ? a.m_externalForceImpulse : zero;
        btVector3 torqueA = a.m_originalBody ? a.m_externalTorqueImpulse : zero;
        btVector3 forceB = b.m_originalBody ? b.m_externalForceImpulse : zero;
        btVector3 torqueB = b.m_originalBody ? b.m_externalTorqueImpulse : zero;
        btScalar vel1Dotn = n1.dot(rbA.getLinearVelocity() + forceA) + a1.dot(rbA.getAngularVelocity() + torqueA);
        btScalar vel2Dotn = n2.dot(rbB.getLinearVelocity() + forceB) + a2.dot(rbB.getAngularVelocity() + torqueB);
        btScalar relVel = vel1Dotn + vel2Dotn;
        btScalar restitution = 0.f;
        btScalar velocityError = restitution - relVel * info.m_damping;
        btScalar penetrationImpulse = positionalError * jac;
        btScalar velocityImpulse = velocityError * jac;
        rhs = penetrationImpulse + velocityImpulse;
      }
      btScalar cfm = 0;
      soften(rhs, cfm, jac, c->row(j).gamma);
      if (!run.fast) {
        btSolverConstraint& row = m_tmpSolverNonContactConstraintPool.expandNonInitializing();
        std::memset(static_cast<void*>(&row), 0, sizeof row);
        row.m_contactNormal1 = n1;
        row.m_relpos1CrossNormal = a1;
        row.m_contactNormal2 = n2;
        row.m_relpos2CrossNormal = a2;
        row.m_angularComponentA = angA;
        row.m_angularComponentB = angB;
        row.m_jacDiagABInv = jac;
        row.m_rhs = rhs;
        row.m_cfm = cfm;
        row.m_lowerLimit = lower;
        row.m_upperLimit = upper;
        row.m_appliedImpulse = 0.f;
        row.m_appliedPushImpulse = 0.f;
        row.m_solverBodyIdA = idA;
        row.m_solverBodyIdB = idB;
        row.m_overrideNumSolverIterations = iterations;
        row.m_originalContactPoint = c;
        continue;
      }
      // As Bullet's resolver hands them to a body: the normal times the body's inverse mass, and the
      // angular part; nothing for a body Bullet does not move (the world).
      const btVector3 linA = a.m_originalBody ? n1 * a.internalGetInvMass() : zero;
      const btVector3 linB = b.m_originalBody ? n2 * b.internalGetInvMass() : zero;
      const btVector3 movA = a.m_originalBody ? angA : zero;
      const btVector3 movB = b.m_originalBody ? angB : zero;
      Row& p = rows_.emplace_back();
      setRowLanes(p, n1, a1, n2, a2, linA, movA, linB, movB);
      p.rhs = rhs;
      p.cfm = cfm;
      p.jacDiagInv = jac;
      p.lower = lower;
      p.upper = upper;
      p.applied = 0;
    }
    runs_.push_back(run);
  }
  // The pool's order lists, as Bullet's set-up leaves them, for the rows kept in Bullet's layout.
  m_orderNonContactConstraintPool.resizeNoInitialize(m_tmpSolverNonContactConstraintPool.size());
  for (int i = 0; i < m_orderNonContactConstraintPool.size(); ++i) m_orderNonContactConstraintPool[i] = i;
  // Side by side: two fast constraints one after the other, solved for as many iterations, whose bodies
  // Bullet moves are four different ones (the world, which no row moves, may be on both).
  auto moved = [&](int body) { return m_tmpSolverBodyPool[body].m_originalBody != nullptr; };
  for (size_t i = 0; i + 1 < runs_.size(); ++i) {
    Run &one = runs_[i], &two = runs_[i + 1];
    if (!one.fast || !two.fast || one.iterations != two.iterations) continue;
    bool shared = false;
    for (int x : {one.bodyA, one.bodyB})
      for (int y : {two.bodyA, two.bodyB}) shared = shared || (x == y && moved(x));
    if (shared) continue;
    one.withNext = true;
    ++i;
  }
  passReady_ = true;
}

namespace {

// Four floats worked on lane by lane, each lane an ordinary float operation: SSE where the compiler has
// it, plain floats elsewhere (the browser build), with the same results.
#if defined(__SSE__)
using Lanes = __m128;
inline Lanes load(const float* p) { return _mm_load_ps(p); }
inline Lanes add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
inline Lanes mul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
inline Lanes splat(float x) { return _mm_set1_ps(x); }
inline Lanes lanes(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
inline void store(float* p, Lanes v) { _mm_store_ps(p, v); }
// The first two lanes' sum and the last two's (a float sum is the same either way round).
inline void pairSums(Lanes v, float& first, float& last) {
  const Lanes sums = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
  first = _mm_cvtss_f32(sums);
  last = _mm_cvtss_f32(_mm_movehl_ps(sums, sums));
}
#else
struct Lanes {
  float v[4];
};
inline Lanes load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline Lanes add(Lanes a, Lanes b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Lanes mul(Lanes a, Lanes b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
inline Lanes splat(float x) { return {{x, x, x, x}}; }
inline Lanes lanes(float a, float b, float c, float d) { return {{a, b, c, d}}; }
inline void store(float* p, Lanes v) {
  for (int i = 0; i < 4; ++i) p[i] = v.v[i];
}
inline void pairSums(Lanes v, float& first, float& last) { first = v.v[0] + v.v[1], last = v.v[2] + v.v[3]; }
#endif

// One constraint's rows under way: the velocity changes of its two bodies, lane-wise as the rows use them.
struct Chain {
  Lanes vx, vy, vz;
  Lanes vw;  // the vectors' unused fourth floats, written back as they were
  SoftRowSolver::Row *row, *end;
  btSolverBody *a, *b;
};

inline Chain start(btSolverBody& a, btSolverBody& b, SoftRowSolver::Row* first, int count) {
  const btVector3 &va = a.internalGetDeltaLinearVelocity(), &wa = a.internalGetDeltaAngularVelocity();
  const btVector3 &vb = b.internalGetDeltaLinearVelocity(), &wb = b.internalGetDeltaAngularVelocity();
#if defined(__SSE__)
  // The four vectors side by side are a 4 x 4 block: its transpose is the lanes.
  Lanes x = _mm_loadu_ps(va.m_floats), y = _mm_loadu_ps(wa.m_floats), z = _mm_loadu_ps(vb.m_floats),
        w = _mm_loadu_ps(wb.m_floats);
  _MM_TRANSPOSE4_PS(x, y, z, w);
  return {x, y, z, w, first, first + count, &a, &b};
#else
  return {lanes(va.x(), wa.x(), vb.x(), wb.x()),
          lanes(va.y(), wa.y(), vb.y(), wb.y()),
          lanes(va.z(), wa.z(), vb.z(), wb.z()),
          lanes(va.w(), wa.w(), vb.w(), wb.w()),
          first,
          first + count,
          &a,
          &b};
#endif
}

// One row, as Bullet's scalar resolver does it (the same operations in the same order): kBothLimits as
// its generic resolver (joints, friction), otherwise as its lower-limit one (a contact's push, which only
// ever pushes apart).
// The row's residual counts (track) until the pass knows what it needs: with no residual threshold only
// whether any row's is above zero, so a run that starts with one above zero leaves its rows' alone.
template <bool kBothLimits = true>
inline void step(Chain& c, btScalar& residual, bool track) {
  SoftRowSolver::Row* r = c.row++;
  // Bullet's dot products, (x + y) + z, all four at once.
  Lanes p = add(add(mul(load(r->jx), c.vx), mul(load(r->jy), c.vy)), mul(load(r->jz), c.vz));
  btScalar dotA, dotB;
  pairSums(p, dotA, dotB);
  btScalar delta = r->rhs - r->applied * r->cfm;
  delta -= dotA * r->jacDiagInv;
  delta -= dotB * r->jacDiagInv;
  const btScalar sum = r->applied + delta;
  if (sum < r->lower) {
    delta = r->lower - r->applied;
    r->applied = r->lower;
  } else if (kBothLimits && sum > r->upper) {
    delta = r->upper - r->applied;
    r->applied = r->upper;
  } else {
    r->applied = sum;
  }
  // A velocity the row does not move gains +0 (0 times the impulse) and stays as it was.
  const Lanes impulse = splat(delta);
  c.vx = add(c.vx, mul(load(r->mx), impulse));
  c.vy = add(c.vy, mul(load(r->my), impulse));
  c.vz = add(c.vz, mul(load(r->mz), impulse));
  if (track) {
    const btScalar res = btScalar(delta * (1. / r->jacDiagInv));  // in double, as Bullet's
    residual = btMax(residual, res * res);
  }
}

// The lanes back into the bodies Bullet moves (the world's velocity changes stay zero).
SIMD_FORCE_INLINE void finish(const Chain& c) {
  btVector3 &va = c.a->internalGetDeltaLinearVelocity(), &wa = c.a->internalGetDeltaAngularVelocity();
  btVector3 &vb = c.b->internalGetDeltaLinearVelocity(), &wb = c.b->internalGetDeltaAngularVelocity();
#if defined(__SSE__)
  Lanes x = c.vx, y = c.vy, z = c.vz, w = c.vw;
  _MM_TRANSPOSE4_PS(x, y, z, w);
  if (c.a->m_originalBody) {
    _mm_storeu_ps(va.m_floats, x);
    _mm_storeu_ps(wa.m_floats, y);
  }
  if (c.b->m_originalBody) {
    _mm_storeu_ps(vb.m_floats, z);
    _mm_storeu_ps(wb.m_floats, w);
  }
#else
  alignas(16) float x[4], y[4], z[4];
  store(x, c.vx);
  store(y, c.vy);
  store(z, c.vz);
  if (c.a->m_originalBody) {
    va.setX(x[0]), va.setY(y[0]), va.setZ(z[0]);
    wa.setX(x[1]), wa.setY(y[1]), wa.setZ(z[1]);
  }
  if (c.b->m_originalBody) {
    vb.setX(x[2]), vb.setY(y[2]), vb.setZ(z[2]);
    wb.setX(x[3]), wb.setY(y[3]), wb.setZ(z[3]);
  }
#endif
}

}  // namespace

#if defined(__SSE__)
namespace {

// The 3 x 3 matrix's columns as lanes (the fourth lane 0): m * v lane-wise is then each row's dot product
// with v, (x + y) + z, as Bullet's.
struct Columns {
  Lanes x, y, z;
};
inline Columns columns(const btMatrix3x3& m) {
  Lanes r0 = _mm_loadu_ps(m[0].m_floats), r1 = _mm_loadu_ps(m[1].m_floats), r2 = _mm_loadu_ps(m[2].m_floats),
        r3 = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  return {r0, r1, r2};
}
inline Lanes times(const Columns& m, Lanes v) {
  return add(add(mul(m.x, _mm_shuffle_ps(v, v, 0x00)), mul(m.y, _mm_shuffle_ps(v, v, 0x55))),
             mul(m.z, _mm_shuffle_ps(v, v, 0xAA)));
}
inline Lanes vec(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

}  // namespace

// A fast constraint's rows, set up as the scalar set-up above does it (the same operations on the same
// values, each lane an ordinary float operation), four lanes at a time: the rows' vectors side by side
// are transposed into the pass's lanes.
void SoftRowSolver::packFastRows(JointConstraint& c, const btSolverBody& a, const btSolverBody& b, btScalar h,
                                 btScalar damping) {
  const btRigidBody &rbA = c.getRigidBodyA(), &rbB = c.getRigidBodyB();
  const Columns inertiaA = columns(rbA.getInvInertiaTensorWorld()), inertiaB = columns(rbB.getInvInertiaTensorWorld());
  const Lanes factorA = vec(rbA.getAngularFactor()), factorB = vec(rbB.getAngularFactor());
  const Lanes massA = splat(rbA.getInvMass()), massB = splat(rbB.getInvMass());
  const Lanes zero = _mm_setzero_ps();
  const Lanes moveA = vec(a.internalGetInvMass()), moveB = vec(b.internalGetInvMass());
  // The bodies' velocities with this substep's external impulses (none for the world), transposed.
  Lanes vx = a.m_originalBody ? add(vec(rbA.getLinearVelocity()), vec(a.m_externalForceImpulse))
                              : add(vec(rbA.getLinearVelocity()), zero);
  Lanes vy = a.m_originalBody ? add(vec(rbA.getAngularVelocity()), vec(a.m_externalTorqueImpulse))
                              : add(vec(rbA.getAngularVelocity()), zero);
  Lanes vz = b.m_originalBody ? add(vec(rbB.getLinearVelocity()), vec(b.m_externalForceImpulse))
                              : add(vec(rbB.getLinearVelocity()), zero);
  Lanes vw = b.m_originalBody ? add(vec(rbB.getAngularVelocity()), vec(b.m_externalTorqueImpulse))
                              : add(vec(rbB.getAngularVelocity()), zero);
  _MM_TRANSPOSE4_PS(vx, vy, vz, vw);
  const Lanes sign = _mm_set1_ps(-0.0f);
  const btScalar threshold = c.getBreakingImpulseThreshold();
  for (int j = 0; j < c.rowCount(); ++j) {
    btScalar positionalError, lower, upper;
    c.rowTerms(j, h, positionalError, lower, upper);
    if (upper >= threshold) upper = threshold;
    if (lower <= -threshold) lower = -threshold;
    const Lanes n1 = vec(c.rowLinear(j)), a1 = vec(c.rowAngularA(j)), a2 = vec(c.rowAngularB(j));
    const Lanes n2 = _mm_xor_ps(n1, sign);
    const Lanes iMJaA = times(inertiaA, a1), iMJaB = times(inertiaB, a2);
    const Lanes angA = mul(iMJaA, factorA), angB = mul(iMJaB, factorB);
    // The Jacobian's diagonal: the four dot products summed one after another, as Bullet's.
    Lanes jx = n1, jy = a1, jz = n2, jw = a2;
    _MM_TRANSPOSE4_PS(jx, jy, jz, jw);
    Lanes kx = mul(n1, massA), ky = iMJaA, kz = mul(n2, massB), kw = iMJaB;
    _MM_TRANSPOSE4_PS(kx, ky, kz, kw);
    alignas(16) float d[4];
    store(d, add(add(mul(jx, kx), mul(jy, ky)), mul(jz, kz)));
    btScalar sum = d[0];
    sum += d[1];
    sum += d[2];
    sum += d[3];
    btScalar jac = btFabs(sum) > SIMD_EPSILON ? 1.f / sum : 0.f;
    btScalar vel1Dotn, vel2Dotn;
    pairSums(add(add(mul(jx, vx), mul(jy, vy)), mul(jz, vz)), vel1Dotn, vel2Dotn);
    const btScalar relVel = vel1Dotn + vel2Dotn;
    const btScalar velocityError = 0.f - relVel * damping;
    btScalar rhs = positionalError * jac + velocityError * jac;
    btScalar cfm = 0;
    soften(rhs, cfm, jac, c.row(j).gamma);
    // As Bullet's resolver hands them to a body: the normal times the body's inverse mass, and the
    // angular part; nothing for a body Bullet does not move (the world).
    Lanes mx = a.m_originalBody ? mul(n1, moveA) : zero, my = a.m_originalBody ? angA : zero;
    Lanes mz = b.m_originalBody ? mul(n2, moveB) : zero, mw = b.m_originalBody ? angB : zero;
    _MM_TRANSPOSE4_PS(mx, my, mz, mw);
    Row& p = rows_.emplace_back();
    store(p.jx, jx);
    store(p.jy, jy);
    store(p.jz, jz);
    store(p.mx, mx);
    store(p.my, my);
    store(p.mz, mz);
    p.rhs = rhs;
    p.cfm = cfm;
    p.jacDiagInv = jac;
    p.lower = lower;
    p.upper = upper;
    p.applied = 0;
  }
}
#endif

// One pass over the joints' rows, as Bullet's resolver does it row by row, to the bit: each row's
// arithmetic is Bullet's, four lanes at a time, and the body velocity changes a constraint's rows work
// on stay in registers through its rows. Two constraints in a row that share no body Bullet moves do
// not see each other's work in Bullet's order either, so they are solved side by side, each row still
// after the rows it follows in Bullet's order. Returns the largest squared residual, as Bullet's pass
// does; with no residual threshold (Bullet's default) only whether it is above zero counts, and the runs
// that start once one is leave their rows' residuals alone.
btScalar SoftRowSolver::solveJointRows(int iteration, const btContactSolverInfo& info) {
  btScalar residual = 0;
  const bool everyResidual = info.m_leastSquaresResidualThreshold > 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    if (iteration >= run.iterations) continue;
    btSolverBody& a = m_tmpSolverBodyPool[run.bodyA];
    btSolverBody& b = m_tmpSolverBodyPool[run.bodyB];
    if (!run.fast) {
      for (int k = run.first; k < run.first + run.count; ++k) {
        btScalar r = m_resolveSingleConstraintRowGeneric(a, b, m_tmpSolverNonContactConstraintPool[k]);
        residual = btMax(residual, r * r);
      }
      continue;
    }
    const bool track = everyResidual || residual == 0;
    Chain one = start(a, b, &rows_[size_t(run.first)], run.count);
    if (run.withNext) {
      const Run& next = runs_[++i];
      Chain two = start(m_tmpSolverBodyPool[next.bodyA], m_tmpSolverBodyPool[next.bodyB], &rows_[size_t(next.first)],
                        next.count);
      while (one.row != one.end && two.row != two.end) {
        step(one, residual, track);
        step(two, residual, track);
      }
      while (two.row != two.end) step(two, residual, track);
      finish(two);
    }
    while (one.row != one.end) step(one, residual, track);
    finish(one);
  }
  return residual;
}

// The contacts' rows packed for our pass when Bullet would solve them as its set-up left them: in their
// stored order, pushes before friction (not interleaved), no rolling friction, and on bodies Bullet moves
// with unit linear and angular factors (as for the joints). Otherwise Bullet's own pass solves them.
bool SoftRowSolver::packContacts(const btContactSolverInfo& info) {
  contactRows_.clear();
  frictionRows_.clear();
  frictionLinks_.clear();
  contactRuns_.clear();
  frictionRuns_.clear();
  if (info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) return false;
  if (m_tmpSolverContactRollingFrictionConstraintPool.size() > 0) return false;
  const int contacts = m_tmpSolverContactConstraintPool.size();
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  if (m_orderTmpConstraintPool.size() != contacts || m_orderFrictionConstraintPool.size() != frictions) return false;
  for (int i = 0; i < contacts; ++i)
    if (m_orderTmpConstraintPool[i] != i) return false;
  for (int i = 0; i < frictions; ++i)
    if (m_orderFrictionConstraintPool[i] != i) return false;
  auto unit = [](const btSolverBody& b) {
    return b.m_originalBody == nullptr ||
           (b.m_linearFactor == btVector3(1, 1, 1) && b.m_angularFactor == btVector3(1, 1, 1));
  };
  const btVector3 zero(0, 0, 0);
  auto pack = [&](const btSolverConstraint& c, std::vector<Row>& rows, std::vector<ContactRun>& runs) {
    const int idA = c.m_solverBodyIdA, idB = c.m_solverBodyIdB;
    if (idA == idB) return false;
    const btSolverBody& a = m_tmpSolverBodyPool[idA];
    const btSolverBody& b = m_tmpSolverBodyPool[idB];
    if (!unit(a) || !unit(b)) return false;
    if (runs.empty() || runs.back().bodyA != idA || runs.back().bodyB != idB)
      runs.push_back({idA, idB, int(rows.size()), 0});
    ++runs.back().count;
    const btVector3 &n1 = c.m_contactNormal1, &a1 = c.m_relpos1CrossNormal, &n2 = c.m_contactNormal2,
                    &a2 = c.m_relpos2CrossNormal;
    const btVector3 linA = a.m_originalBody ? n1 * a.internalGetInvMass() : zero;
    const btVector3 linB = b.m_originalBody ? n2 * b.internalGetInvMass() : zero;
    const btVector3 movA = a.m_originalBody ? c.m_angularComponentA : zero;
    const btVector3 movB = b.m_originalBody ? c.m_angularComponentB : zero;
    Row& p = rows.emplace_back();
    setRowLanes(p, n1, a1, n2, a2, linA, movA, linB, movB);
    p.rhs = c.m_rhs;
    p.cfm = c.m_cfm;
    p.jacDiagInv = c.m_jacDiagABInv;
    p.lower = c.m_lowerLimit;
    p.upper = c.m_upperLimit;
    p.applied = c.m_appliedImpulse;
    return true;
  };
  for (int i = 0; i < contacts; ++i)
    if (!pack(m_tmpSolverContactConstraintPool[i], contactRows_, contactRuns_)) return false;
  for (int i = 0; i < frictions; ++i) {
    const btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[i];
    if (c.m_frictionIndex < 0 || c.m_frictionIndex >= contacts) return false;
    if (!pack(c, frictionRows_, frictionRuns_)) return false;
    frictionLinks_.push_back({c.m_friction, c.m_frictionIndex});
  }
  pairRuns(contactRuns_);
  pairRuns(frictionRuns_);
  return true;
}

// Two runs one after the other whose bodies Bullet moves are four different ones (the world, which no
// row moves, may be on both) do not see each other's work in Bullet's order: they are solved side by side.
void SoftRowSolver::pairRuns(std::vector<ContactRun>& runs) {
  auto moved = [&](int body) { return m_tmpSolverBodyPool[body].m_originalBody != nullptr; };
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    ContactRun &one = runs[i], &two = runs[i + 1];
    bool shared = false;
    for (int x : {one.bodyA, one.bodyB})
      for (int y : {two.bodyA, two.bodyB}) shared = shared || (x == y && moved(x));
    if (shared) continue;
    one.withNext = true;
    ++i;
  }
}

// One pass over the contacts, as Bullet's does it: every push apart, then every friction row, whose
// limits are the row's coefficient times its contact's push so far (a contact not pushing has no
// friction, and its row is left alone). The bodies' velocity changes stay in registers through a run,
// and runs on different bodies go side by side, each row still after the rows it follows in Bullet's
// order.
btScalar SoftRowSolver::solveContactRows(const btContactSolverInfo& info, btScalar residual) {
  const bool everyResidual = info.m_leastSquaresResidualThreshold > 0;
  auto chain = [&](std::vector<Row>& rows, const ContactRun& run) {
    return start(m_tmpSolverBodyPool[run.bodyA], m_tmpSolverBodyPool[run.bodyB], &rows[size_t(run.first)], run.count);
  };
  bool track = true;
  // One kind of row's runs, each pair of runs side by side, each row solved by solveRow.
  auto pass = [&](std::vector<Row>& rows, const std::vector<ContactRun>& runs, auto&& solveRow) {
    for (size_t i = 0; i < runs.size(); ++i) {
      track = everyResidual || residual == 0;
      Chain one = chain(rows, runs[i]);
      if (runs[i].withNext) {
        Chain two = chain(rows, runs[++i]);
        while (one.row != one.end && two.row != two.end) solveRow(one), solveRow(two);
        while (two.row != two.end) solveRow(two);
        finish(two);
      }
      while (one.row != one.end) solveRow(one);
      finish(one);
    }
  };
  pass(contactRows_, contactRuns_, [&](Chain& c) { step<false>(c, residual, track); });
  pass(frictionRows_, frictionRuns_, [&](Chain& c) {
    const FrictionLink& link = frictionLinks_[size_t(c.row - frictionRows_.data())];
    const btScalar total = contactRows_[size_t(link.normal)].applied;
    if (!(total > btScalar(0))) {
      ++c.row;
      return;
    }
    c.row->lower = -(link.friction * total);
    c.row->upper = link.friction * total;
    step(c, residual, track);
  });
  return residual;
}

// The pushes and friction found, back into Bullet's rows for its finish (the contact points keep them to
// start the next substep from).
void SoftRowSolver::unpackContacts() {
  for (size_t i = 0; i < contactRows_.size(); ++i)
    m_tmpSolverContactConstraintPool[int(i)].m_appliedImpulse = contactRows_[i].applied;
  for (size_t i = 0; i < frictionRows_.size(); ++i) {
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[int(i)];
    c.m_appliedImpulse = frictionRows_[i].applied;
    c.m_lowerLimit = frictionRows_[i].lower;
    c.m_upperLimit = frictionRows_[i].upper;
  }
  contactsReady_ = false;
}

btScalar SoftRowSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  using Base = btSequentialImpulseConstraintSolver;
  if (!passReady_)
    return Base::solveSingleIteration(iteration, bodies, numBodies, manifolds, numManifolds, constraints,
                                      numConstraints, info, debugDrawer);
  // Joints first, as Bullet orders them; then Bullet's pass over the contacts and friction, with the
  // joints' rows out of its sight and no constraint to call.
  const btScalar joints = solveJointRows(iteration, info);
  if (contactsReady_) return iteration < info.m_numIterations ? solveContactRows(info, joints) : joints;
  const int n = m_tmpSolverNonContactConstraintPool.size();
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
  const btScalar rest = Base::solveSingleIteration(iteration, bodies, numBodies, manifolds, numManifolds, constraints,
                                                   0, info, debugDrawer);
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(n);
  return btMax(joints, rest);
}

btScalar SoftRowSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                      const btContactSolverInfo& info) {
  // Break tests: the joint's force (and torque) this substep is the length of its linear (angular) row
  // impulses summed per frame axis, over the substep's length.
  const btScalar h = info.m_timeStep;
  auto test = [h](JointConstraint& c, const btVector3& force, const btVector3& torque) {
    if (force.length() > c.params.breakForce * h || torque.length() > c.params.breakTorque * h) {
      c.broken = true;
      c.setEnabled(false);
    }
  };
  if (passReady_) {
    for (const Run& run : runs_) {
      btVector3 force(0, 0, 0), torque(0, 0, 0);
      for (int k = 0; k < run.count && k < run.constraint->rowCount(); ++k) {
        const JointConstraint::RowInfo& r = run.constraint->row(k);
        btScalar impulse = run.fast ? rows_[size_t(run.first + k)].applied
                                    : btScalar(m_tmpSolverNonContactConstraintPool[run.first + k].m_appliedImpulse);
        (r.angular ? torque : force)[r.axis] += impulse;
      }
      test(*run.constraint, force, torque);
    }
    passReady_ = false;
    if (contactsReady_) unpackContacts();
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
  }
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
    test(*c, force, torque);
  }
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

}  // namespace heist
