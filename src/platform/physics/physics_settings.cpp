// The physics world's settings: gravity, substeps, solver iterations, the layer matrix, and the
// scene file's "physics" section that sets them.
#include <algorithm>
#include <cassert>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_detail.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/soft_row_solver.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

using namespace physics_detail;

// --- Settings ---

void PhysicsWorld::setGravity(const Vec3& g) {
  settings_.gravity = g;
  world_->setGravity(toBt(g));
  // A sleeping body is not integrated, so without the forced wake a resting prop would ignore the
  // new gravity until something else woke it.
  for (RigidBody* rb : bodies_) {
    applyBodySettings(*rb);
    rb->bullet()->activate(true);
  }
}

// physicsStep() divides the step by this count, so it must stay at least 1. With 4 substeps a step
// of 0.02 s runs as four of 0.005 s, and a request for 40 becomes 16.
void PhysicsWorld::setSubsteps(int n) { settings_.substeps = std::clamp(n, 1, 16); }

void PhysicsWorld::setSolverIterations(int contacts, int joints) {
  settings_.solverIterations = std::max(1, contacts);
  settings_.jointSolverIterations = std::max(1, joints);
  // The contact count is one value for the whole world, while the joint count is an override on
  // each constraint, so it has to be handed to every joint that has one.
  world_->getSolverInfo().m_numIterations = settings_.solverIterations;
  for (Joint* j : joints_)
    if (j->constraint_) j->constraint_->setOverrideNumSolverIterations(settings_.jointSolverIterations);
}

void PhysicsWorld::setPropSolverIterations(int contacts) {
  // Zero is accepted here, unlike the two counts above, though configure() takes only 1 and up.
  settings_.propSolverIterations = std::max(0, contacts);
  solver_->propIterations = settings_.propSolverIterations;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  // A layer outside the matrix collides with nothing, and the check also keeps the index and the
  // shift in range.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (settings_.layerCollisions[a] >> b) & 1u;
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  // A pair that already has the wanted state returns here, which spares taking its objects out of
  // the world and putting them back.
  if (a < 0 || a > 31 || b < 0 || b > 31 || layersCollide(a, b) == collide) return;
  if (collide) {
    // Both rows are written because layersCollide() reads only the first layer's row: for 10 and
    // 0, bit 0 of row 10 and bit 10 of row 0 change together.
    settings_.layerCollisions[a] |= 1u << b;
    settings_.layerCollisions[b] |= 1u << a;
  } else {
    settings_.layerCollisions[a] &= ~(1u << b);
    settings_.layerCollisions[b] &= ~(1u << a);
  }
  // Existing pairs were filtered when they formed: form them again for the two layers.
  for (RigidBody* rb : bodies_) {
    int l = rb->bullet()->getUserIndex2();
    if (l == a || l == b) readd(rb->bullet());
  }
  // Triggers are left alone because updateTriggers() asks layersCollide() for each hit on every
  // pass and so picks up the change by itself.
  for (Collider* c : colliders_)
    if (c->own_ && !c->isTrigger && (c->own_->getUserIndex2() == a || c->own_->getUserIndex2() == b)) {
      world_->removeCollisionObject(c->own_.get());
      world_->addCollisionObject(c->own_.get());
    }
}

void PhysicsWorld::configure(const nlohmann::json& section, LoadContext& ctx) {
  if (!section.is_object()) ctx.fail("expected an object of physics settings");
  for (auto& [key, value] : section.items()) {
    auto g = ctx.enter(key);
    // (The binding is named in the capture: clang before 16 cannot capture a structured binding itself.)
    auto count = [&, &value = value](int lo, int hi) {
      int32_t n;
      FieldCodec<int32_t>::read(n, value, ctx);
      // Both ends are allowed: for substeps 16 passes and 17 is reported, where setSubsteps()
      // alone would quietly clamp it.
      if (n < lo || n > hi)
        ctx.fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
      return n;
    };
    if (key == "gravity") {
      Vec3 v;
      FieldCodec<Vec3>::read(v, value, ctx);
      if (!isFinite(v)) ctx.fail("gravity must be finite");
      setGravity(v);
    } else if (key == "substeps") {
      setSubsteps(count(1, 16));
    } else if (key == "solverIterations") {
      // The setter takes both counts, so the other one is passed back unchanged and the two keys
      // may come in either order.
      setSolverIterations(count(1, 200), settings_.jointSolverIterations);
    } else if (key == "jointSolverIterations") {
      setSolverIterations(settings_.solverIterations, count(1, 200));
    } else if (key == "propSolverIterations") {
      setPropSolverIterations(count(1, 200));
    } else if (key == "queriesHitTriggers") {
      FieldCodec<bool>::read(settings_.queriesHitTriggers, value, ctx);
    } else if (key == "jointErp") {
      float e;
      FieldCodec<float>::read(e, value, ctx);
      // Written as a negated test so that NaN, which fails every comparison, is refused too.
      if (!(e > 0 && e <= 1)) ctx.fail("jointErp is a share above 0 and at most 1");
      settings_.jointErp = e;
    } else if (key == "ignoreLayerCollisions") {
      if (!value.is_array()) ctx.fail("expected a list of layer pairs, like [[10, 0], [13, 12]]");
      for (size_t i = 0; i < value.size(); ++i) {
        auto gi = ctx.enter(i);
        const auto& pair = value[i];
        if (!pair.is_array() || pair.size() != 2) ctx.fail("expected a pair of layers [a, b]");
        int layers[2];
        for (int k = 0; k < 2; ++k) {
          auto gk = ctx.enter(size_t(k));
          // The type is checked before the value is read, and the range is checked in 64 bits:
          // 4294967296 narrowed to an int first could pass as layer 0.
          if (!pair[k].is_number_integer() || pair[k].get<int64_t>() < 0 || pair[k].get<int64_t>() > 31)
            ctx.fail("a layer is a number from 0 to 31");
          layers[k] = pair[k].get<int>();
        }
        // The list only switches pairs off; a pair it leaves out keeps its state, and one listed
        // twice or in reverse changes nothing more.
        setLayerCollision(layers[0], layers[1], false);
      }
    } else {
      ctx.fail("unknown physics setting \"" + key +
               "\" (expected gravity, substeps, solverIterations, jointSolverIterations, "
               "propSolverIterations, queriesHitTriggers, jointErp or ignoreLayerCollisions)");
    }
  }
}

}  // namespace heist
