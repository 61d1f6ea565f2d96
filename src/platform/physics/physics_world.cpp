// The physics world: its Bullet objects, the phases of the frame it works in, and one fixed step (our
// changes into Bullet, the step, the bodies' poses back). Settings, bodies, events and queries have files of
// their own (physics_*.cpp).
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision_configuration.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world_detail.h"
#include "platform/physics/resting_broadphase.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/soft_row_solver.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

using namespace physics_detail;

namespace {

// Bullet's world, with a look at fresh contacts after collision detection and before the solver, where
// the bodies still have the velocities they met with.
class HookedWorld : public btDiscreteDynamicsWorld {
 public:
  HookedWorld(PhysicsWorld& owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
              btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {
    m_sortedConstraints.reserve(64);  // the joints of a round with the robber and a grab, without growing
    rigidBodies_.reserve(256);
  }
  void updateAabbs() override { owner_.updateBounds(); }
  void solveConstraints(btContactSolverInfo& info) override {
    owner_.beforeSolve(info.m_timeStep);
    btDiscreteDynamicsWorld::solveConstraints(info);
  }
  // Bullet predicts every dynamic body's motion each substep, asleep or not; a sleeping body has no
  // velocity and nothing reads its prediction before it wakes (waking bodies are predicted here again),
  // so only the awake ones are worked on. A scene of many resting props pays for the moving ones alone.
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      if (body->getUserIndex() == kBody)
        damp(*body, timeStep);
      else
        body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }
  // Bullet works out every awake body's motion over the substep only to see whether it goes further than
  // the body's swept-sphere threshold; a body without one (none of the game's has one) never sweeps, and
  // all Bullet does for it is reset its hit fraction. Bodies with a threshold go through Bullet's own pass.
  void createPredictiveContacts(btScalar timeStep) override {
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->getCcdSquareMotionThreshold() != 0)
        createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
      else
        body->setHitFraction(1.f);
    }
  }
  // Each substep Bullet looks through every collision object, walls and zones too, for the kinematic
  // bodies among them to work out their velocities from how they were moved. The world keeps a list of
  // its rigid bodies however they came in (Bullet's own list leaves out those added static or kinematic),
  // and only those are looked at; each kinematic one is worked on alone, so their order does not matter.
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    if (btRigidBody* b = btRigidBody::upcast(o)) rigidBodies_.push_back(b);
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
  }
  void removeRigidBody(btRigidBody* body) override {
    auto at = std::find(rigidBodies_.begin(), rigidBodies_.end(), body);
    if (at != rigidBodies_.end()) {
      *at = rigidBodies_.back();
      rigidBodies_.pop_back();
    }
    btDiscreteDynamicsWorld::removeRigidBody(body);
  }
  void saveKinematicState(btScalar timeStep) override {
    for (btRigidBody* body : rigidBodies_)
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
        body->saveKinematicState(timeStep);
  }

 private:
  // Bullet's damping of a body made without its additional damping, as the game's all are: each velocity
  // scaled by (1 - damping) to the power of the substep, and nothing else (its update revision stays).
  // The power is the same for every body of a damping and substep: it is worked out once for each.
  void damp(btRigidBody& body, btScalar timeStep) {
    const btScalar linear = power(btScalar(1) - body.getLinearDamping(), timeStep);
    const_cast<btVector3&>(body.getLinearVelocity()) *= linear;
    const btScalar angular = power(btScalar(1) - body.getAngularDamping(), timeStep);
    const_cast<btVector3&>(body.getAngularVelocity()) *= angular;
  }
  btScalar power(btScalar base, btScalar exponent) {
    uint32_t b, e;  // their bits (std::bit_cast is not in every library the game builds with)
    std::memcpy(&b, &base, sizeof b);
    std::memcpy(&e, &exponent, sizeof e);
    Power& p = powers_[((b ^ e) * 0x9E3779B1u) >> 28];  // the top bits of a multiplicative hash
    if (!p.known || p.base != b || p.exponent != e) p = {b, e, btPow(base, exponent), true};
    return p.value;
  }

  PhysicsWorld& owner_;
  struct Power {
    uint32_t base = 0, exponent = 0;  // their bits
    btScalar value = 0;
    bool known = false;
  };
  std::array<Power, 16> powers_{};
  std::vector<btRigidBody*> rigidBodies_;  // in the world, as often as added (in no order)
};

// A loose body (no joint) asleep on a fixed collider has nothing new to find there until it wakes, and
// its contact stays as it fell asleep: such pairs skip collision detection, so a scene of many resting
// props pays for the moving ones alone. Jointed bodies (the robber's parts) are tested as always.
class Dispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (restingOn(a, b) || restingOn(b, a)) return false;
    return btCollisionDispatcher::needsCollision(a, b);
  }
  // Bullet gathers every manifold with an awake side for the islands' solve, each substep, and a fixed
  // collider counts as awake: without this, every sleeping prop's contact with the ground is gathered
  // and sorted only to be dropped with its sleeping island. A body that wakes is no longer resting, so
  // its contacts are gathered again from that substep on.
  bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
    if (restingOn(a, b) || restingOn(b, a)) return false;
    return btCollisionDispatcher::needsResponse(a, b);
  }

 private:
  static bool restingOn(const btCollisionObject* body, const btCollisionObject* fixed) {
    if (fixed->getUserIndex() != kStatic || body->getActivationState() != ISLAND_SLEEPING) return false;
    const btRigidBody* rb = btRigidBody::upcast(body);
    return rb && rb->getNumConstraintRefs() == 0;
  }
};

void onManifoldStarted(btPersistentManifold* const& m) {
  const btCollisionObject* a = m->getBody0();
  const btCollisionObject* b = m->getBody1();
  if (a->getUserIndex() == kTrigger || b->getUserIndex() == kTrigger) return;
  if (a->getUserIndex() == kForeign || b->getUserIndex() == kForeign) return;
  if (PhysicsWorld* w = worldOf(a)) w->manifoldStarted(m);
}

void onManifoldEnded(btPersistentManifold* const& m) {
  const btCollisionObject* a = m->getBody0();
  const btCollisionObject* b = m->getBody1();
  if (a->getUserIndex() == kTrigger || b->getUserIndex() == kTrigger) return;
  if (a->getUserIndex() == kForeign || b->getUserIndex() == kForeign) return;
  if (PhysicsWorld* w = worldOf(a)) w->manifoldEnded(m);
}

}  // namespace

static const SceneSystemRegistrar physicsRegistrar{SceneSystemFactory{
    "physics", "physics", {FramePhase::PhysicsStep, FramePhase::PhysicsEvents, FramePhase::Removal}, [](Scene& scene) {
      return std::unique_ptr<SceneSystem>(new PhysicsWorld(scene));
    }}};

PhysicsWorld& physicsOf(Scene& scene) {
  auto* w = scene.system<PhysicsWorld>();
  assert(w && "every scene has a physics world");
  return *w;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  config_ = std::make_unique<CollisionConfiguration>();
  dispatcher_ = std::make_unique<Dispatcher>(config_.get());
  auto filter = std::make_unique<LayerFilter>();
  filter->settings = &settings_;
  broadphase_ = std::make_unique<RestingBroadphase>(filter.get());
  filter_ = std::move(filter);
  solver_ = std::make_unique<SoftRowSolver>();
  world_ = std::make_unique<HookedWorld>(*this, dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // Static and sleeping objects keep their bounds until they move (we update them when they do).
  world_->setForceUpdateAllAabbs(false);
  world_->setGravity(toBt(settings_.gravity));
  world_->getSolverInfo().m_numIterations = settings_.solverIterations;
  emptyShape_ = std::make_unique<btEmptyShape>();
  gContactStartedCallback = &onManifoldStarted;
  gContactEndedCallback = &onManifoldEnded;
  // Room for a crowded moment (the robber's thirteen parts and an armful of loot in the delivery zone, a
  // house's camera and alarm volumes, a pile of props touching), so that play never grows these lists.
  watch_.reserve(128);
  contacts_.reserve(128);
  zones_.reserve(64);
  inside_.reserve(512);  // a pile of loot in the zone: each item inside the others' grab volumes too
  insideNow_.reserve(512);
  candidates_.reserve(128);
  broken_.reserve(16);
  joints_.reserve(64);
  // The trigger pass's lists get a busy island's room once.
  for (auto* pairs : {&pairs_, &pairsNow_}) pairs->reserve(512);
  for (auto* hits : {&pairHits_, &pairHitsNow_}) hits->reserve(512);
  moved_.reserve(256);
}

PhysicsWorld::~PhysicsWorld() {
  // Components detach before the scene drops its systems; anything left goes quietly here.
  for (Joint* j : joints_) dropConstraint(*j);
  for (RigidBody* rb : bodies_)
    if (rb->bullet()) world_->removeRigidBody(rb->bullet());
  for (Collider* c : colliders_)
    if (c->own_) world_->removeCollisionObject(c->own_.get());
  watch_.clear();
}

void PhysicsWorld::run(FramePhase phase, float seconds) {
  switch (phase) {
    case FramePhase::PhysicsStep:
      physicsStep(seconds);
      break;
    case FramePhase::PhysicsEvents:
      deliverEvents();
      break;
    case FramePhase::Removal:
      frameEnd();
      break;
    default:
      break;
  }
}

// --- The step ---

void PhysicsWorld::sync() {
  for (RigidBody* rb : bodies_) {
    btRigidBody* b = rb->body_.get();
    int layer = rb->object().layer();
    if (b->getUserIndex2() != layer) {
      b->setUserIndex2(layer);
      readd(b);
    }
    if (rb->shapeDirty_) {
      bool changed = false;
      btTransform toBody = b->getWorldTransform().inverse();
      for (Collider* c : rb->colliders_) {
        const GameObject& co = c->object();
        btTransform local =
            toBody * btTransform(toBt(normalisedOrIdentity(co.rotation())), toBt(co.transformPoint(c->center)));
        changed = changed || absScale(co) != c->scale_ ||
                  glm::length(toGlm(local.getOrigin()) - c->bodyOffset_) > 1e-5f ||
                  std::abs(glm::dot(toGlm(local.getRotation()), c->bodyRotation_)) < 1 - 1e-6f;
      }
      if (changed && !reshape(*rb)) rebuildShape(*rb);
      rb->shapeDirty_ = false;
    }
    applyBodySettings(*rb);
    if (rb->isKinematic && rb->hasBodyAbove_) {
      btTransform t = poseOf(rb->object());
      if (!(t == b->getWorldTransform())) {
        b->setWorldTransform(t);
        b->activate(true);
      }
    }
  }
  // Colliders whose fields were written directly.
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider& c = *colliders_[i];
    const std::array<float, 4> key = c.shapeKey();
    const std::array<float, 4>& was = c.applied_.key;
    if (c.enabled != c.applied_.enabled || c.isTrigger != c.applied_.trigger || c.center != c.applied_.center ||
        !(key[0] == was[0] && key[1] == was[1] && key[2] == was[2] && key[3] == was[3])) {
      removeCollider(c);
      if (c.enabled) addCollider(c);
      --i;
      continue;
    }
    if (c.own_ && c.own_->getUserIndex2() != c.object().layer()) {
      c.own_->setUserIndex2(c.object().layer());
      if (!c.isTrigger) {
        world_->removeCollisionObject(c.own_.get());
        world_->addCollisionObject(c.own_.get());
      }
    }
  }
  if (writeOrderDirty_) {
    writeOrder_ = bodies_;
    auto depth = [](const RigidBody* rb) {
      int d = 0;
      for (const GameObject* o = rb->object().parent(); o; o = o->parent()) ++d;
      return d;
    };
    for (RigidBody* rb : writeOrder_) {
      rb->depth_ = depth(rb);
      rb->hasBodyAbove_ = false;
      for (const GameObject* o = rb->object().parent(); o && !rb->hasBodyAbove_; o = o->parent())
        for (auto& comp : o->components())
          if (auto* up = dynamic_cast<RigidBody*>(comp.get()); up && up->inWorld_) rb->hasBodyAbove_ = true;
    }
    // Stable by depth, level by level (a hierarchy is a few levels deep): no scratch list, as a sort takes.
    int deepest = 0;
    for (RigidBody* rb : bodies_) deepest = std::max(deepest, rb->depth_);
    writeOrder_.clear();
    for (int d = 0; d <= deepest; ++d)
      for (RigidBody* rb : bodies_)
        if (rb->depth_ == d) writeOrder_.push_back(rb);
    writeOrderDirty_ = false;
  }
  syncJoints();
}

void PhysicsWorld::physicsStep(float seconds) {
  stepSeconds_ = seconds;
  sync();
  const int n = settings_.substeps;
  const float h = seconds / float(n);
  for (int s = 0; s < n; ++s) {
    // Bullet clears forces after every step; the game's continuous forces last the whole physics step.
    // Only the bodies that were given one are visited: a scene of many resting props pays nothing here.
    for (RigidBody* rb : forced_) {
      rb->body_->applyCentralForce(toBt(rb->pendingForce_));
      rb->body_->applyTorque(toBt(rb->pendingTorque_));
    }
    world_->stepSimulation(h, 0, h);
    for (Joint* j : joints_)
      if (j->constraint_ && j->constraint_->broken && !j->broken_) breakJoint(*j);
  }
  for (RigidBody* rb : forced_) {
    rb->pendingForce_ = Vec3(0.0f);
    rb->pendingTorque_ = Vec3(0.0f);
    rb->forceQueued_ = false;
  }
  forced_.clear();
  writeBack(seconds);
  updateTriggers(seconds);
}

// Bullet refreshes the bounds of every active object each substep, and a fixed collider counts as
// active: every wall and resting trigger would have its shape's bounds worked out anew only to find them
// unchanged. A static or trigger collider not moved nor reshaped since its bounds were last worked out
// (Bullet's update revision of the object, raised by every new pose or shape) is set aside by the
// broadphase (RestingBroadphase), which then does exactly what it did (the other objects handed their
// bounds in the same order, which keeps its pairs and their order as they were) for no work on the
// walls. (Leaving fixed colliders to age into the broadphase's fixed tree finds pairs in another order
// and changes how the robber plays.)
bool PhysicsWorld::keepBounds(btDbvtProxy* proxy) {
  auto& broadphase = static_cast<RestingBroadphase&>(*broadphase_);
  return RestingBroadphase::resting(proxy) || broadphase.rest(proxy);
}

void PhysicsWorld::updateBounds() {
  btCollisionObjectArray& objects = world_->getCollisionObjectArray();
  btBroadphaseInterface* broadphase = world_->getBroadphase();
  btDispatcher* dispatcher = world_->getDispatcher();
  unsigned resting = 0;
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    if (!world_->getForceUpdateAllAabbs() && !o->isActive()) {  // as Bullet
      // Bullet would leave it to age into the fixed tree; fixed colliders are never put to sleep.
      if (auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle()))
        static_cast<RestingBroadphase&>(*broadphase_).wake(proxy);
      continue;
    }
    int kind = o->getUserIndex();
    if ((kind != kStatic && kind != kTrigger) || o->getBroadphaseHandle() == nullptr) {
      world_->updateSingleAabb(o);
      continue;
    }
    auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    // A resting one has not moved: the world hands the broadphase the bounds of every collider it places
    // (placeOwnObject, the trigger pass), which wakes it.
    if (RestingBroadphase::resting(proxy)) {
      ++resting;
      continue;
    }
    auto* c = static_cast<Collider*>(o->getUserPointer());
    const int revision = o->getUpdateRevisionInternal();
    if (c->boundsKnown_ && c->boundsRevision_ == revision) {
      if (!keepBounds(proxy)) {
        const btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
        broadphase->setAabb(proxy, lo, hi, dispatcher);
      }
      continue;
    }
    world_->updateSingleAabb(o);
    c->boundsRevision_ = revision;
    c->boundsKnown_ = true;
  }
  // The broadphase's count of bounds handed to it, as if the resting ones had been.
  static_cast<RestingBroadphase&>(*broadphase_).m_updates_call += resting;
}

void PhysicsWorld::queueForce(RigidBody& rb) {
  if (rb.forceQueued_) return;
  rb.forceQueued_ = true;
  forced_.push_back(&rb);
}

void PhysicsWorld::writeBack(float seconds) {
  float fastest = 0;
  for (RigidBody* rb : writeOrder_) {
    btRigidBody* b = rb->body_.get();
    if (!b->isActive()) continue;
    fastest = std::max(fastest, b->getLinearVelocity().length2());
    if (rb->isKinematic) continue;
    const btTransform& t = b->getWorldTransform();
    rb->object().setWorldPoseFromPhysics(toGlm(t.getOrigin()), toGlm(t.getRotation()));
  }
  for (RigidBody* rb : writeOrder_) {
    if (!rb->hasBodyAbove_ || rb->isKinematic || rb->body_->isActive()) continue;
    const btTransform& t = rb->body_->getWorldTransform();  // a sleeping body under a moving one stays put
    rb->object().setWorldPoseFromPhysics(toGlm(t.getOrigin()), toGlm(t.getRotation()));
  }
  maxMove_ = std::sqrt(fastest) * seconds + 0.01f;
}

}  // namespace heist
