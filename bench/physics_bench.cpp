// The physics step: a 13-part driven ragdoll, 200 resting boxes and 50 moving ones, stepped through our
// layer (components, write-back, events) and the same bodies in a bare Bullet world (same shapes,
// constraints, solver and settings, no layer), with heap allocations per step counted for both. The bare
// world keeps our solver and joint constraint, so the ratio of the two is what the component layer
// costs, not our engine against another: bench_robber_peer_bench runs the peer engine's own workload.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/driven_joint.h"
#include "platform/physics/joint.h"
#include "platform/physics/joint_constraint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/soft_row_solver.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/time/game_time.h"
#include "support/allocation_counter.h"
#include "support/headless_world.h"

namespace heist {
namespace {

using Json = nlohmann::json;
// Builds one scene of a ragdoll, resting boxes and steered boxes, and steps it in two ways: Ours
// goes through the component layer, while Bare is a plain Bullet world copied from an already
// settled Ours. Both worlds are made on first use and then shared by the benchmarks, so each
// benchmark carries on from the state the last one left. Bare borrows the collision shapes of
// Ours, so Ours must be built first and outlive it.
constexpr int kResting = 200, kMoving = 50;
constexpr float kStep = 0.02f;

Json part(const std::string& name, Vec3 p, float mass, Json collider, Json joint) {
  // The name doubles as the id, which is what a joint's connectedBody refers to, so part names
  // must be unique.
  return {{"id", name},
          {"name", name},
          {"position", {p.x, p.y, p.z}},
          {"components", {{{"type", "RigidBody"}, {"mass", mass}}, collider, joint}}};
}

Json limb(const std::string& connected, Vec3 anchor) {
  // The three linear motions are locked, so the limb stays pinned at its anchor and the drives act
  // on its rotation. No force limit is set on them.
  Json drive = {{"spring", 500}, {"damper", 0}, {"maxForce", "inf"}};
  return {{"type", "DrivenJoint"},
          {"connectedBody", connected},
          {"anchor", {anchor.x, anchor.y, anchor.z}},
          {"xMotion", "locked"},
          {"yMotion", "locked"},
          {"zMotion", "locked"},
          {"xDrive", drive},
          {"yzDrive", drive}};
}

Json capsule(float r, float h) { return {{"type", "CapsuleCollider"}, {"radius", r}, {"height", h}}; }
Json box(float x, float y, float z) { return {{"type", "BoxCollider"}, {"size", {x, y, z}}}; }

Json benchScene() {
  Json objects = Json::array();
  objects.push_back({{"name", "Ground"}, {"position", {0, -0.5, 0}}, {"components", {box(200, 1, 200)}}});
  // The ragdoll: hips held upright by a 5000 drive to the world, limbs on 500 drives.
  Json strong = {{"spring", 5000}, {"damper", 0}, {"maxForce", "inf"}};
  objects.push_back(part("Hips", {0, 1.12f, 0}, 8, box(0.34f, 0.2f, 0.2f),
                         {{"type", "DrivenJoint"}, {"xDrive", strong}, {"yzDrive", strong}}));
  objects.push_back(part("Torso", {0, 1.43f, 0}, 10, box(0.36f, 0.4f, 0.2f), limb("Hips", {0, -0.2f, 0})));
  objects.push_back(
      part("Head", {0, 1.78f, 0}, 4, {{"type", "SphereCollider"}, {"radius", 0.12}}, limb("Torso", {0, -0.13f, 0})));
  // Each pass adds five parts for one side, mirrored by the sign of x. With hips, torso and head
  // that makes 3 + 2 * 5 = 13.
  for (float x : {-1.0f, 1.0f}) {
    std::string s = x < 0 ? "L" : "R";
    objects.push_back(
        part("UpperArm" + s, {0.26f * x, 1.45f, 0}, 2, capsule(0.05f, 0.3f), limb("Torso", {0, 0.15f, 0})));
    objects.push_back(
        part("LowerArm" + s, {0.26f * x, 1.14f, 0}, 1.5f, capsule(0.05f, 0.28f), limb("UpperArm" + s, {0, 0.14f, 0})));
    objects.push_back(part("UpperLeg" + s, {0.1f * x, 0.8f, 0}, 5, capsule(0.07f, 0.48f), limb("Hips", {0, 0.24f, 0})));
    objects.push_back(
        part("LowerLeg" + s, {0.1f * x, 0.33f, 0}, 3.5f, capsule(0.06f, 0.46f), limb("UpperLeg" + s, {0, 0.23f, 0})));
    objects.push_back(part("Foot" + s, {0.1f * x, 0.04f, 0.05f}, 1, box(0.12f, 0.08f, 0.25f),
                           limb("LowerLeg" + s, {0, 0.05f, -0.05f})));
  }
  // Resting boxes: 10 x 10 piles two high, well away from the rest.
  for (int i = 0; i < kResting; ++i) {
    // Integer division picks row and layer. Box 137 is column 7, row 3, layer 1, so it lands at x
    // = 14.9, z = 2.1, y = 0.75, resting on box 37. The 0.7 spacing leaves 0.2 between
    // neighbouring piles.
    float x = 10 + float(i % 10) * 0.7f, z = float((i / 10) % 10) * 0.7f, y = 0.25f + float(i / 100) * 0.5f;
    objects.push_back({{"name", "Rest"},
                       {"position", {x, y, z}},
                       {"components", {{{"type", "RigidBody"}, {"mass", 2}}, box(0.5f, 0.5f, 0.5f)}}});
  }
  // Moving boxes: steered round a circle every step (as chasers are), bumping into each other.
  for (int i = 0; i < kMoving; ++i) {
    // Fifty boxes on a circle of radius 5 stand about 0.63 apart, close enough for boxes 0.4 wide
    // to meet once they are disturbed.
    float a = float(i) * 6.2831853f / kMoving;
    objects.push_back({{"name", "Move"},
                       {"position", {-12 + 5 * std::cos(a), 0.25f, 5 * std::sin(a)}},
                       {"components", {{{"type", "RigidBody"}, {"mass", 1}}, box(0.4f, 0.4f, 0.4f)}}});
  }
  return {{"objects", objects}};
}

// Round a circle of radius 5 at 3 m/s, pulled back onto it when pushed off.
Vec3 circleVelocity(Vec3 p) {
  Vec3 r = p - Vec3(-12, 0, 0);
  r.y = 0;
  // The floor on the length avoids a division by zero at the centre, where the result is then
  // simply zero velocity.
  float len = std::max(glm::length(r), 1e-3f);
  Vec3 out = r / len;
  // The first term runs along the circle, the second corrects the radius at 2 m/s per metre of
  // error. At (-6, 0, 0) the distance is 6, so the velocity is (-2, 0, 3): 3 along the circle and
  // 2 back inwards.
  return Vec3(-out.z, 0, out.x) * 3.0f + out * (5 - len) * 2.0f;
}

// The hips sway their heading a little every step, as steering does: the ragdoll never sleeps.
Quat sway(long step) { return glm::angleAxis(0.3f * std::sin(float(step) * 0.05f), Vec3(0, 1, 0)); }

// Our scene, stepped as the loop steps it.
struct Ours : test::HeadlessWorld {
  Scene* scene = nullptr;
  std::vector<RigidBody*> moving;
  DrivenJoint* hips = nullptr;
  long steps = 0;
  Ours() {
    scene = &loadDocument(benchScene(), "bench.json");
    // Raw pointers are kept for the steering loop, so whoever destroys these objects must clear
    // the list too.
    for (auto* rb : scene->findAll<RigidBody>())
      if (rb->object().name() == "Move") moving.push_back(rb);
    hips = scene->find("Hips")->get<DrivenJoint>();
  }
  void step() {
    hips->setTargetRotation(sway(steps++));
    for (RigidBody* rb : moving)
      rb->setVelocity(circleVelocity(rb->object().position()) + Vec3(0, rb->velocity().y, 0));
    PhysicsWorld& w = physicsOf(*scene);
    w.physicsStep(kStep);
    // Event delivery and the end of the frame are part of the measured step, because they are work
    // of the layer that Bare has no counterpart for.
    w.deliverEvents();
    w.frameEnd();
  }
};

// The same bodies in a bare Bullet world: shapes shared with ours, bodies and constraints copied.
struct Bare {
  // The world holds pointers to the four members above it, so they must be declared before it and
  // are destroyed after it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  SoftRowSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<JointConstraint>> joints;
  std::vector<btRigidBody*> moving;
  JointConstraint* hips = nullptr;
  long steps = 0;
  int substeps = 2;

  explicit Bare(Ours& ours) {
    PhysicsWorld& w = physicsOf(*ours.scene);
    // Bullet then refreshes the bounding boxes of active bodies only, so sleeping piles cost
    // little in the broadphase.
    world.setForceUpdateAllAabbs(false);
    // Gravity is set before any body is added, because addRigidBody gives each dynamic body the
    // gravity the world has at that moment.
    world.setGravity(toBt(w.settings().gravity));
    world.getSolverInfo().m_numIterations = w.settings().solverIterations;
    substeps = w.settings().substeps;
    btDiscreteDynamicsWorld& src = w.bullet();
    // Pairs each original body with its copy, so that the joints can be rewired to the copies
    // below.
    std::vector<std::pair<btRigidBody*, btRigidBody*>> map;
    for (int i = 0; i < src.getNumCollisionObjects(); ++i) {
      btCollisionObject* o = src.getCollisionObjectArray()[i];
      // The upcast gives null for a plain collision object, such as ground without a RigidBody.
      // Those take the other branch and need only shape, transform and friction.
      if (btRigidBody* b = btRigidBody::upcast(o)) {
        btVector3 inertia = b->getLocalInertia();
        // No motion state is passed, so nothing is written back and the start transform has to be
        // given explicitly. The shape is the same object our world uses, not a copy.
        btRigidBody::btRigidBodyConstructionInfo ci(b->getMass(), nullptr, b->getCollisionShape(), inertia);
        ci.m_startWorldTransform = b->getWorldTransform();
        ci.m_friction = b->getFriction();
        ci.m_linearDamping = b->getLinearDamping();
        ci.m_angularDamping = b->getAngularDamping();
        auto copy = std::make_unique<btRigidBody>(ci);
        copy->setSleepingThresholds(b->getLinearSleepingThreshold(), b->getAngularSleepingThreshold());
        copy->setLinearVelocity(b->getLinearVelocity());
        copy->setAngularVelocity(b->getAngularVelocity());
        // The sleep state and its timer are carried over, so piles that have settled in our world
        // start asleep here too and both worlds do comparable work.
        copy->setActivationState(b->getActivationState());
        copy->setDeactivationTime(b->getDeactivationTime());
        world.addRigidBody(copy.get());
        map.push_back({b, copy.get()});
        auto* rb = static_cast<RigidBody*>(b->getUserPointer());
        copy->setDamping(b->getLinearDamping(), b->getAngularDamping());
        copy->setAngularFactor(b->getAngularFactor());
        if (rb->object().name() == "Move") moving.push_back(copy.get());
        bodies.push_back(std::move(copy));
      } else {
        auto copy = std::make_unique<btCollisionObject>();
        copy->setCollisionShape(o->getCollisionShape());
        copy->setWorldTransform(o->getWorldTransform());
        copy->setFriction(o->getFriction());
        world.addCollisionObject(copy.get());
        statics.push_back(std::move(copy));
      }
    }
    // Gives null for a body that was not copied. That is allowed for a joint's second body, as
    // with the hips, which name no connected body; the first body is dereferenced and must be in
    // the map.
    auto find = [&](const btRigidBody* b) -> btRigidBody* {
      for (auto& [from, to] : map)
        if (from == b) return to;
      return nullptr;
    };
    for (int i = 0; i < src.getNumConstraints(); ++i) {
      // The cast is unchecked, so every constraint in our world has to be a JointConstraint.
      auto* c = static_cast<JointConstraint*>(src.getConstraint(i));
      btRigidBody* a = find(&c->getRigidBodyA());
      btRigidBody* b = find(&c->getRigidBodyB());
      auto copy = std::make_unique<JointConstraint>(*a, b, c->anchorA(), c->anchorB(), c->frameA(), c->frameB());
      copy->params = c->params;
      copy->setOverrideNumSolverIterations(c->getOverrideNumSolverIterations());
      // The true turns off collisions between the two joined bodies.
      world.addConstraint(copy.get(), true);
      if (c == physicsOf(*ours.scene).scene().find("Hips")->get<DrivenJoint>()->constraint()) hips = copy.get();
      joints.push_back(std::move(copy));
    }
  }
  // The owning vectors are declared after the world and so are freed before it. Everything is
  // therefore taken out first, or the world's own destructor would visit freed bodies; joints go
  // before the bodies they refer to.
  ~Bare() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& o : statics) world.removeCollisionObject(o.get());
  }
  void step() {
    // The target is written straight into the constraint, as the inverse of the rotation that Ours
    // hands to setTargetRotation.
    hips->params.target = toBt(glm::inverse(sway(steps++)));
    // Changing a target or a velocity does not wake a sleeping Bullet body, hence the explicit
    // activation here and for the movers.
    hips->getRigidBodyA().activate(true);
    for (btRigidBody* b : moving) {
      Vec3 v = circleVelocity(toGlm(b->getWorldTransform().getOrigin()));
      b->setLinearVelocity(btVector3(v.x, b->getLinearVelocity().y(), v.z));
      b->activate(true);
    }
    float h = kStep / float(substeps);
    // With a maximum of 0 substeps Bullet advances by exactly h in one step, without accumulating
    // or interpolating time. Two substeps of 0.02 s give h = 0.01.
    for (int s = 0; s < substeps; ++s) world.stepSimulation(h, 0, h);
  }
};

// One warmed-up scene (boxes settled and asleep) shared by the benchmarks; the bare copy is made from it.
Ours& warmOurs() {
  static Ours* ours = [] {
    auto* o = new Ours();
    for (int i = 0; i < 300; ++i) o->step();  // 6 s: piles settle and fall asleep
    return o;
  }();
  return *ours;
}

Bare& warmBare() {
  // Contacts are not copied from our world, so the 50 steps let this one build its own. Like the
  // shared Ours, the object is never deleted, so no destruction order at exit can pull the shapes
  // from under it.
  static Bare* bare = [] {
    auto* b = new Bare(warmOurs());
    for (int i = 0; i < 50; ++i) b->step();
    return b;
  }();
  return *bare;
}

template <class World>
void runSteps(benchmark::State& state, World& w) {
  // These steps are untimed and come before the counter is read, so buffers that grow early on do
  // not count against the steady state.
  for (int i = 0; i < 50; ++i) w.step();
  long before = bench::allocations();
  long steps = 0;
  for (auto _ : state) {
    w.step();
    ++steps;
  }
  state.counters["allocs/step"] = double(bench::allocations() - before) / double(std::max(steps, 1L));
}

int awake(btDiscreteDynamicsWorld& w) {
  int n = 0;
  // Static objects are left out by the upcast. With the piles asleep the count is 63, the 13
  // ragdoll parts and 50 movers; the step times of the two worlds compare fairly only when their
  // counts agree.
  for (int i = 0; i < w.getNumCollisionObjects(); ++i)
    if (btRigidBody::upcast(w.getCollisionObjectArray()[i]) && w.getCollisionObjectArray()[i]->isActive()) ++n;
  return n;
}

void BM_PhysicsStep_Ours(benchmark::State& state) {
  runSteps(state, warmOurs());
  state.counters["awake"] = awake(physicsOf(*warmOurs().scene).bullet());
}
void BM_PhysicsStep_BareBullet(benchmark::State& state) {
  runSteps(state, warmBare());
  state.counters["awake"] = awake(warmBare().world);
}

// Both worlds stepped in alternating blocks, so drift in the machine's speed hits both alike.
void BM_PhysicsStep_Ratio(benchmark::State& state) {
  // Both worlds are fetched before the loop, so building and warming them is not timed.
  Ours& ours = warmOurs();
  Bare& bare = warmBare();
  using Clock = std::chrono::steady_clock;
  double tOurs = 0, tBare = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int i = 0; i < 20; ++i) ours.step();
    auto b = Clock::now();
    for (int i = 0; i < 20; ++i) bare.step();
    auto c = Clock::now();
    tOurs += std::chrono::duration<double>(b - a).count();
    tBare += std::chrono::duration<double>(c - b).count();
  }
  // One iteration is 20 steps of each world, so the total is divided by 20 times the iterations to
  // give microseconds per step.
  state.counters["ours_us"] = tOurs / double(state.iterations() * 20) * 1e6;
  state.counters["bare_us"] = tBare / double(state.iterations() * 20) * 1e6;
  state.counters["ratio"] = tOurs / tBare;
}

// The ragdoll alone, for the cost of the drives.
void BM_PhysicsStep_RagdollOnly(benchmark::State& state) {
  // Uses a world of its own, because removing the boxes from the shared one would change the other
  // benchmarks.
  static Ours* ours = [] {
    auto* o = new Ours();
    for (auto& obj : o->scene->objects())
      if (obj->name() == "Rest" || obj->name() == "Move") o->scene->destroy(*obj);
    // The loop above walks the object list while destroying, so the actual removal waits for this
    // flush. The movers' pointers are then stale and must be cleared before the next step.
    o->scene->flushDestroyed();
    o->moving.clear();
    for (int i = 0; i < 100; ++i) o->step();
    return o;
  }();
  runSteps(state, *ours);
}

}  // namespace
}  // namespace heist

BENCHMARK(heist::BM_PhysicsStep_Ours)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(heist::BM_PhysicsStep_BareBullet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(heist::BM_PhysicsStep_Ratio)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(heist::BM_PhysicsStep_RagdollOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv) {
  // Runs before any benchmark, and the worlds are built lazily inside the benchmarks, so no Bullet
  // world exists before this call. That order is why main is written out here.
  heist::bench::countBulletAllocations();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
