// The physics world: its Bullet objects, the phases of the frame it works in, and one fixed step (our
// changes into Bullet, the step, the bodies' poses back). Settings, bodies, events and queries have files of
// their own (physics_*.cpp).
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world_detail.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/soft_row_solver.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

using namespace physics_detail;

namespace {

// Pairs only where layers may collide, at least one side moves, and neither is a trigger (triggers are
// tested exactly after the step, not by the broadphase).
struct LayerFilter : btOverlapFilterCallback {
  const PhysicsSettings* settings = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
    int ka = a->getUserIndex(), kb = b->getUserIndex();
    if (ka == kTrigger || kb == kTrigger) return false;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    if (ka == kForeign || kb == kForeign)
      return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
             (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    return (settings->layerCollisions[a->getUserIndex2()] >> b->getUserIndex2()) & 1u;
  }
};

// Bullet's world, with a look at fresh contacts after collision detection and before the solver, where
// the bodies still have the velocities they met with.
class HookedWorld : public btDiscreteDynamicsWorld {
 public:
  HookedWorld(PhysicsWorld& owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
              btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {}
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
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }

 private:
  PhysicsWorld& owner_;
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
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<Dispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<SoftRowSolver>();
  auto filter = std::make_unique<LayerFilter>();
  filter->settings = &settings_;
  filter_ = std::move(filter);
  world_ = std::make_unique<HookedWorld>(*this, dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // Static and sleeping objects keep their bounds until they move (we update them when they do).
  world_->setForceUpdateAllAabbs(false);
  world_->setGravity(toBt(settings_.gravity));
  world_->getSolverInfo().m_numIterations = settings_.solverIterations;
  emptyShape_ = std::make_unique<btEmptyShape>();
  gContactStartedCallback = &onManifoldStarted;
  gContactEndedCallback = &onManifoldEnded;
  watch_.reserve(64);
  contacts_.reserve(64);
  zones_.reserve(16);
  inside_.reserve(32);
  insideNow_.reserve(32);
  candidates_.reserve(64);
  broken_.reserve(16);
  for (auto* memo : {&memo_, &memoNow_}) memo->reserve(1024);  // the island keeps some 330 pairs
  for (auto* hits : {&memoHits_, &memoHitsNow_}) hits->reserve(256);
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
    if (c.enabled != c.applied_.enabled || c.isTrigger != c.applied_.trigger || c.center != c.applied_.center ||
        c.shapeKey() != c.applied_.key) {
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

// What the broadphase does when handed the bounds a proxy of its moving set already has, inside the
// fattened box it holds in its tree: it counts the update and puts the proxy first in the current stage's
// list (the stage that leaves the moving set last), and nothing else; no tree update, no pair search.
// False (nothing done) for a proxy in the fixed set or one whose box does not hold its bounds: those are
// left to the broadphase.
bool PhysicsWorld::keepBounds(btDbvtProxy* proxy) {
  auto& dbvt = static_cast<btDbvtBroadphase&>(*broadphase_);
  if (proxy->stage >= btDbvtBroadphase::STAGECOUNT || proxy->leaf == nullptr) return false;
  const btDbvtVolume bounds = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  if (!Intersect(proxy->leaf->volume, bounds) || !proxy->leaf->volume.Contain(bounds)) return false;
  ++dbvt.m_updates_call;
  btDbvtProxy*& from = dbvt.m_stageRoots[proxy->stage];
  if (proxy->links[0])
    proxy->links[0]->links[1] = proxy->links[1];
  else
    from = proxy->links[1];
  if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
  btDbvtProxy*& to = dbvt.m_stageRoots[dbvt.m_stageCurrent];
  proxy->links[0] = nullptr;
  proxy->links[1] = to;
  if (to) to->links[0] = proxy;
  to = proxy;
  proxy->stage = dbvt.m_stageCurrent;
  return true;
}

// Bullet refreshes the bounds of every active object each substep, and a fixed collider counts as
// active: every wall and resting trigger has its shape's bounds worked out anew only to find them
// unchanged. A static or trigger collider not moved nor reshaped since its bounds were last worked out
// (Bullet's update revision of the object, raised by every new pose or shape) gives the
// broadphase the bounds it holds, so the broadphase does exactly what it did (each object handed its
// bounds in the same order, which keeps its pairs and their order as they were) for less work. (Leaving
// fixed colliders out altogether lets the broadphase move them to its fixed set, which finds pairs in
// another order and changes how the robber plays.) On the island: the same autoplay, about 4 % less time.
void PhysicsWorld::updateBounds() {
  btCollisionObjectArray& objects = world_->getCollisionObjectArray();
  btBroadphaseInterface* broadphase = world_->getBroadphase();
  btDispatcher* dispatcher = world_->getDispatcher();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    if (!world_->getForceUpdateAllAabbs() && !o->isActive()) continue;  // as Bullet
    int kind = o->getUserIndex();
    if ((kind != kStatic && kind != kTrigger) || o->getBroadphaseHandle() == nullptr) {
      world_->updateSingleAabb(o);
      continue;
    }
    auto* c = static_cast<Collider*>(o->getUserPointer());
    const int revision = o->getUpdateRevisionInternal();
    if (c->boundsKnown_ && c->boundsRevision_ == revision) {
      btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      if (!keepBounds(static_cast<btDbvtProxy*>(proxy))) {
        const btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
        broadphase->setAabb(proxy, lo, hi, dispatcher);
      }
      continue;
    }
    world_->updateSingleAabb(o);
    c->boundsRevision_ = revision;
    c->boundsKnown_ = true;
  }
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
