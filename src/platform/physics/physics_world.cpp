#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/soft_row_solver.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

namespace {

// What a Bullet collision object stands for: its user index; the user pointer is the component.
enum Kind : int { kForeign = 0, kBody = 1, kStatic = 2, kTrigger = 3 };

constexpr float kFriction = 0.6f;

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

 private:
  static bool restingOn(const btCollisionObject* body, const btCollisionObject* fixed) {
    if (fixed->getUserIndex() != kStatic || body->getActivationState() != ISLAND_SLEEPING) return false;
    const btRigidBody* rb = btRigidBody::upcast(body);
    return rb && rb->getNumConstraintRefs() == 0;
  }
};

PhysicsWorld* worldOf(const btCollisionObject* o) {
  switch (o->getUserIndex()) {
    case kBody: return &physicsOf(static_cast<RigidBody*>(o->getUserPointer())->scene());
    case kStatic: return &physicsOf(static_cast<Collider*>(o->getUserPointer())->scene());
    default: return nullptr;
  }
}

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

// The collider a collision object and a compound child index (or -1) stand for.
Collider* colliderOf(const btCollisionObject* o, int child) {
  switch (o->getUserIndex()) {
    case kBody: {
      auto* rb = static_cast<RigidBody*>(o->getUserPointer());
      auto& list = rb->colliders();
      if (list.empty()) return nullptr;
      if (o->getCollisionShape()->isCompound()) return child >= 0 && size_t(child) < list.size() ? list[child] : nullptr;
      return list.front();
    }
    case kStatic:
    case kTrigger: return static_cast<Collider*>(o->getUserPointer());
    default: return nullptr;
  }
}

btTransform poseOf(const GameObject& o) { return toBt(o.position(), normalisedOrIdentity(o.rotation())); }

Vec3 absScale(const GameObject& o) { return glm::abs(o.lossyScale()); }

// Velocity a body comes into this substep with (gravity of the substep not yet added: a contact is
// found up to a substep late, and that velocity is nearer the one at the moment of touching).
btVector3 incomingVelocity(const btCollisionObject* o) {
  const btRigidBody* b = btRigidBody::upcast(o);
  return b ? b->getLinearVelocity() : btVector3(0, 0, 0);
}

}  // namespace

static const SceneSystemRegistrar physicsRegistrar{SceneSystemFactory{
    "physics", "physics", {FramePhase::PhysicsStep, FramePhase::PhysicsEvents, FramePhase::Removal}, [](Scene& scene) { return std::unique_ptr<SceneSystem>(new PhysicsWorld(scene)); }}};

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

// --- Settings ---

void PhysicsWorld::setGravity(const Vec3& g) {
  settings_.gravity = g;
  world_->setGravity(toBt(g));
  for (RigidBody* rb : bodies_) {
    applyBodySettings(*rb);
    rb->bullet()->activate(true);
  }
}

void PhysicsWorld::setSubsteps(int n) { settings_.substeps = std::clamp(n, 1, 16); }

void PhysicsWorld::setSolverIterations(int contacts, int joints) {
  settings_.solverIterations = std::max(1, contacts);
  settings_.jointSolverIterations = std::max(1, joints);
  world_->getSolverInfo().m_numIterations = settings_.solverIterations;
  for (Joint* j : joints_)
    if (j->constraint_) j->constraint_->setOverrideNumSolverIterations(settings_.jointSolverIterations);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (settings_.layerCollisions[a] >> b) & 1u;
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31 || layersCollide(a, b) == collide) return;
  if (collide) {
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
      if (n < lo || n > hi) ctx.fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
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
      setSolverIterations(count(1, 200), settings_.jointSolverIterations);
    } else if (key == "jointSolverIterations") {
      setSolverIterations(settings_.solverIterations, count(1, 200));
    } else if (key == "queriesHitTriggers") {
      FieldCodec<bool>::read(settings_.queriesHitTriggers, value, ctx);
    } else if (key == "jointErp") {
      float e;
      FieldCodec<float>::read(e, value, ctx);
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
          if (!pair[k].is_number_integer() || pair[k].get<int64_t>() < 0 || pair[k].get<int64_t>() > 31)
            ctx.fail("a layer is a number from 0 to 31");
          layers[k] = pair[k].get<int>();
        }
        setLayerCollision(layers[0], layers[1], false);
      }
    } else {
      ctx.fail("unknown physics setting \"" + key +
               "\" (expected gravity, substeps, solverIterations, jointSolverIterations, queriesHitTriggers, "
               "jointErp or ignoreLayerCollisions)");
    }
  }
}

// --- Bodies ---

RigidBody* PhysicsWorld::ownerOf(const Collider& c) const {
  for (const GameObject* o = &c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->inWorld_) return rb;
  return nullptr;
}

void PhysicsWorld::readd(btRigidBody* body) {
  world_->removeRigidBody(body);
  world_->addRigidBody(body);
}

void PhysicsWorld::addBody(RigidBody& rb) {
  if (rb.inWorld_) return;
  GameObject& o = rb.object();
  if (!rb.body_) {
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, emptyShape_.get(), btVector3(1, 1, 1));
    ci.m_friction = kFriction;
    rb.body_ = std::make_unique<btRigidBody>(ci);
    rb.body_->setUserPointer(&rb);
    rb.body_->setUserIndex(kBody);
    rb.body_->setSleepingThresholds(0.05f, 0.05f);
  }
  btRigidBody* b = rb.body_.get();
  b->setWorldTransform(poseOf(o));
  b->setInterpolationWorldTransform(b->getWorldTransform());
  b->setUserIndex2(o.layer());
  rb.inWorld_ = true;
  rb.applied_ = {};
  rb.applied_.mass = -1;
  bodies_.push_back(&rb);
  writeOrderDirty_ = true;
  // Colliders already in the world that now belong to this body move over to it.
  rb.colliders_.clear();
  for (Collider* c : colliders_) {
    if (ownerOf(*c) != &rb) continue;
    if (c->isTrigger) {
      c->body_ = &rb;
      placeOwnObject(*c);
      continue;
    }
    if (c->own_) world_->removeCollisionObject(c->own_.get());
    c->own_.reset();
    c->ownShape_.reset();
    c->body_ = &rb;
    rb.colliders_.push_back(c);
  }
  rebuildShape(rb);  // also applies mass, flags and damping
  b->setLinearVelocity(toBt(rb.savedVelocity_));
  b->setAngularVelocity(toBt(rb.savedAngular_));
  world_->addRigidBody(b);
  b->activate(true);
}

void PhysicsWorld::removeBody(RigidBody& rb) {
  if (!rb.inWorld_) return;
  btRigidBody* b = rb.body_.get();
  // Joints first: no constraint may outlive the body it holds.
  for (Joint* j : joints_)
    if (j->constraint_ && (j->ownUsed_ == &rb || j->connectedUsed_ == &rb)) dropConstraint(*j);
  rb.savedVelocity_ = toGlm(b->getLinearVelocity());
  rb.savedAngular_ = toGlm(b->getAngularVelocity());
  world_->removeRigidBody(b);
  rb.inWorld_ = false;
  std::erase(bodies_, &rb);
  writeOrderDirty_ = true;
  b->setCollisionShape(emptyShape_.get());
  rb.shape_.reset();
  rb.parts_.clear();
  // Its colliders go to the next body up, or become static.
  std::vector<Collider*> orphans = rb.colliders_;
  rb.colliders_.clear();
  for (Collider* c : colliders_)
    if (c->body_ == &rb && c->isTrigger) orphans.push_back(c);
  for (Collider* c : orphans) {
    c->body_ = nullptr;
    removeCollider(*c);
    addCollider(*c);
  }
}

void PhysicsWorld::rebuildShape(RigidBody& rb) {
  btRigidBody* b = rb.body_.get();
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  const GameObject& o = rb.object();
  btTransform bodyPose = poseOf(o);
  btTransform toBody = bodyPose.inverse();
  if (rb.colliders_.size() == 1 && &rb.colliders_[0]->object() == &o && rb.colliders_[0]->center == Vec3(0.0f)) {
    Collider* c = rb.colliders_[0];
    c->scale_ = absScale(o);
    c->applied_.center = c->center;
    c->bodyOffset_ = Vec3(0.0f);
    c->bodyRotation_ = kIdentity;
    shape = c->makeShape(c->scale_);
  } else if (!rb.colliders_.empty()) {
    auto compound = std::make_unique<btCompoundShape>(rb.colliders_.size() > 8);
    for (Collider* c : rb.colliders_) {
      const GameObject& co = c->object();
      c->scale_ = absScale(co);
      btTransform local = toBody * btTransform(toBt(normalisedOrIdentity(co.rotation())), toBt(co.transformPoint(c->center)));
      c->bodyOffset_ = toGlm(local.getOrigin());
      c->bodyRotation_ = toGlm(local.getRotation());
      parts.push_back(c->makeShape(c->scale_));
      compound->addChildShape(local, parts.back().get());
    }
    shape = std::move(compound);
  }
  bool wasIn = rb.inWorld_ && b->getBroadphaseHandle() != nullptr;
  if (wasIn) world_->removeRigidBody(b);
  b->setCollisionShape(shape ? shape.get() : emptyShape_.get());
  rb.shape_ = std::move(shape);
  rb.parts_ = std::move(parts);
  rb.shapeDirty_ = false;
  rb.applied_.mass = -1;  // inertia follows the shape
  applyBodySettings(rb);
  if (wasIn) world_->addRigidBody(b);
}

void PhysicsWorld::applyBodySettings(RigidBody& rb) {
  btRigidBody* b = rb.body_.get();
  auto& a = rb.applied_;
  float mass = std::max(rb.mass, 1e-4f);
  bool kinematicChanged = a.mass >= 0 && a.kinematic != rb.isKinematic;
  if (a.mass == mass && !kinematicChanged && a.gravity == rb.useGravity && a.freeze == rb.freezeRotation &&
      a.drag == rb.drag && a.angularDrag == rb.angularDrag)
    return;
  // A body changes between dynamic and kinematic out of the world, so its pairs form afresh.
  bool out = kinematicChanged && rb.inWorld_ && b->getBroadphaseHandle() != nullptr;
  if (out) world_->removeRigidBody(b);
  if (rb.isKinematic) {
    b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setMassProps(0, btVector3(0, 0, 0));
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    if (rb.shape_) rb.shape_->calculateLocalInertia(mass, inertia);
    if (!rb.shape_ || inertia.isZero()) inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5-radius ball
    b->setMassProps(mass, inertia);
  }
  if (rb.useGravity) {
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(toBt(settings_.gravity));
  } else {
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  auto damping = [](float perSecond) { return std::clamp(1.0f - std::exp(-std::max(perSecond, 0.0f)), 0.0f, 1.0f); };
  b->setDamping(damping(rb.drag), damping(rb.angularDrag));
  b->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
  b->updateInertiaTensor();
  if (out) world_->addRigidBody(b);
  if (kinematicChanged) b->forceActivationState(ACTIVE_TAG);
  b->activate(true);
  a.mass = mass;
  a.kinematic = rb.isKinematic;
  a.gravity = rb.useGravity;
  a.freeze = rb.freezeRotation;
  a.drag = rb.drag;
  a.angularDrag = rb.angularDrag;
}

void PhysicsWorld::teleport(RigidBody& rb) {
  if (!rb.inWorld_) return;
  btRigidBody* b = rb.body_.get();
  btTransform t = poseOf(rb.object());
  b->setWorldTransform(t);
  if (!rb.isKinematic) b->setInterpolationWorldTransform(t);  // a kinematic body's move is its velocity
  b->activate(true);
  world_->updateSingleAabb(b);
  for (Collider* c : triggers_)
    if (c->body_ == &rb) placeOwnObject(*c);
}

// --- Colliders ---

void PhysicsWorld::makeOwnObject(Collider& c) {
  c.scale_ = absScale(c.object());
  c.ownShape_ = c.makeShape(c.scale_);
  c.own_ = std::make_unique<btCollisionObject>();
  c.own_->setCollisionShape(c.ownShape_.get());
  c.own_->setUserPointer(&c);
  c.own_->setUserIndex(c.isTrigger ? kTrigger : kStatic);
  c.own_->setUserIndex2(c.object().layer());
  c.own_->setFriction(kFriction);
  if (c.isTrigger) c.own_->setCollisionFlags(c.own_->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  placeOwnObject(c);
}

void PhysicsWorld::placeOwnObject(Collider& c) {
  if (!c.own_) return;
  const GameObject& o = c.object();
  btTransform t(toBt(normalisedOrIdentity(o.rotation())), toBt(o.transformPoint(c.center)));
  if (c.body_ && c.body_->inWorld_) {
    // Moves with the body: keep its place in the body's frame.
    btTransform local = c.body_->body_->getWorldTransform().inverse() * t;
    c.bodyOffset_ = toGlm(local.getOrigin());
    c.bodyRotation_ = toGlm(local.getRotation());
  }
  c.own_->setWorldTransform(t);
  if (c.own_->getBroadphaseHandle()) world_->updateSingleAabb(c.own_.get());
}

void PhysicsWorld::addCollider(Collider& c) {
  if (c.inWorld_) return;
  if (c.serial_ == 0) c.serial_ = nextSerial_++;
  c.inWorld_ = true;
  c.applied_.center = c.center;
  c.applied_.enabled = c.enabled;
  c.applied_.trigger = c.isTrigger;
  c.applied_.key = c.shapeKey();
  colliders_.push_back(&c);
  RigidBody* rb = ownerOf(c);
  c.body_ = rb;
  if (c.isTrigger) {
    makeOwnObject(c);
    world_->addCollisionObject(c.own_.get());
    triggers_.push_back(&c);
  } else if (rb) {
    rb->colliders_.push_back(&c);
    rebuildShape(*rb);
  } else {
    makeOwnObject(c);
    world_->addCollisionObject(c.own_.get());
  }
}

void PhysicsWorld::removeCollider(Collider& c) {
  if (!c.inWorld_) return;
  if (c.own_) {
    world_->removeCollisionObject(c.own_.get());
    c.own_.reset();
    c.ownShape_.reset();
  }
  std::erase(triggers_, &c);
  if (c.body_ && !c.isTrigger && std::find(c.body_->colliders_.begin(), c.body_->colliders_.end(), &c) != c.body_->colliders_.end()) {
    std::erase(c.body_->colliders_, &c);
    if (c.body_->inWorld_) rebuildShape(*c.body_);
  }
  c.body_ = nullptr;
  c.inWorld_ = false;
  std::erase(colliders_, &c);
}

void PhysicsWorld::colliderMoved(Collider& c) {
  if (!c.inWorld_) return;
  if (c.own_ && !(c.isTrigger && c.body_)) {
    if (absScale(c.object()) != c.scale_) {
      removeCollider(c);
      addCollider(c);
      return;
    }
    placeOwnObject(c);
  } else if (c.body_) {
    if (c.isTrigger) placeOwnObject(c);
    else c.body_->shapeDirty_ = true;
  }
}

// --- Joints ---

void PhysicsWorld::addJoint(Joint& j) {
  if (j.registered_) return;
  j.registered_ = true;
  joints_.push_back(&j);
}

void PhysicsWorld::removeJoint(Joint& j) {
  if (!j.registered_) return;
  dropConstraint(j);
  j.registered_ = false;
  std::erase(joints_, &j);
}

RigidBody* PhysicsWorld::bodyOf(const Joint& j) const {
  for (auto& comp : j.object().components())
    if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->inWorld_) return rb;
  return nullptr;
}

void PhysicsWorld::dropConstraint(Joint& j) {
  if (!j.constraint_) return;
  world_->removeConstraint(j.constraint_.get());
  j.constraint_.reset();
  j.ownUsed_ = nullptr;
  j.connectedUsed_ = nullptr;
}

void PhysicsWorld::buildConstraint(Joint& j, RigidBody& own, RigidBody* connected) {
  const btTransform& ta = own.body_->getWorldTransform();
  btTransform tb = connected ? connected->body_->getWorldTransform() : btTransform::getIdentity();
  btVector3 anchorA = toBt(j.anchor * absScale(own.object()));
  btVector3 anchorB;
  if (j.autoConfigureConnectedAnchor) {
    anchorB = tb.inverse() * (ta * anchorA);
    Vec3 s = connected ? absScale(connected->object()) : Vec3(1.0f);
    Vec3 local = toGlm(anchorB);
    j.connectedAnchor = Vec3(s.x > 0 ? local.x / s.x : 0, s.y > 0 ? local.y / s.y : 0, s.z > 0 ? local.z / s.z : 0);
  } else {
    anchorB = toBt(j.connectedAnchor * (connected ? absScale(connected->object()) : Vec3(1.0f)));
  }
  btQuaternion frameA = toBt(j.frame());
  btQuaternion frameB = tb.getRotation().inverse() * ta.getRotation() * frameA;
  j.constraint_ = std::make_unique<JointConstraint>(*own.body_, connected ? connected->body_.get() : nullptr, anchorA,
                                                    anchorB, frameA, frameB);
  j.constraint_->setOverrideNumSolverIterations(settings_.jointSolverIterations);
  j.fillParams(j.constraint_->params);
  j.constraint_->params.breakForce = j.breakForce;
  j.constraint_->params.breakTorque = j.breakTorque;
  j.constraint_->params.erp = settings_.jointErp;
  world_->addConstraint(j.constraint_.get(), !j.enableCollision);
  j.ownUsed_ = &own;
  j.connectedUsed_ = connected;
  j.connectedHandle_ = j.connectedBody.handle();
  j.reconnect_ = false;
  own.body_->activate(true);
  if (connected) connected->body_->activate(true);
}

void PhysicsWorld::breakJoint(Joint& j) {
  dropConstraint(j);
  j.broken_ = true;
  broken_.push_back(Ref<Joint>(j));
}

void PhysicsWorld::syncJoints() {
  for (size_t i = 0; i < joints_.size(); ++i) {
    Joint& j = *joints_[i];
    if (j.broken_) continue;
    RigidBody* own = bodyOf(j);
    RigidBody* connected = nullptr;
    bool idle = own == nullptr;
    Handle h = j.connectedBody.handle();
    if (!h.isNone()) {
      RigidBody* rb = j.connectedBody.get();
      // A connected body that is gone or out of play leaves the joint holding nothing (not the world).
      if (rb == nullptr || !rb->inWorld_ || rb == own) idle = true;
      else connected = rb;
    }
    if (j.constraint_ && (idle || j.reconnect_ || own != j.ownUsed_ || connected != j.connectedUsed_ || !(h == j.connectedHandle_)))
      dropConstraint(j);
    if (idle) continue;
    if (!j.constraint_) buildConstraint(j, *own, connected);
    JointParams p;
    j.fillParams(p);
    p.breakForce = j.breakForce;
    p.breakTorque = j.breakTorque;
    p.erp = settings_.jointErp;
    if (!(p == j.constraint_->params)) {
      j.constraint_->params = p;
      own->body_->activate(true);
      if (connected) connected->body_->activate(true);
    }
    if (!(j.breakForce > 0) || !(j.breakTorque > 0)) breakJoint(j);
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
        btTransform local = toBody * btTransform(toBt(normalisedOrIdentity(co.rotation())), toBt(co.transformPoint(c->center)));
        changed = changed || absScale(co) != c->scale_ ||
                  glm::length(toGlm(local.getOrigin()) - c->bodyOffset_) > 1e-5f ||
                  std::abs(glm::dot(toGlm(local.getRotation()), c->bodyRotation_)) < 1 - 1e-6f;
      }
      if (changed) rebuildShape(*rb);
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
    std::stable_sort(writeOrder_.begin(), writeOrder_.end(), [](auto* a, auto* b) { return a->depth_ < b->depth_; });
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
    for (RigidBody* rb : bodies_) {
      if (rb->pendingForce_ == Vec3(0.0f) && rb->pendingTorque_ == Vec3(0.0f)) continue;
      rb->body_->applyCentralForce(toBt(rb->pendingForce_));
      rb->body_->applyTorque(toBt(rb->pendingTorque_));
    }
    world_->stepSimulation(h, 0, h);
    for (Joint* j : joints_)
      if (j->constraint_ && j->constraint_->broken && !j->broken_) breakJoint(*j);
  }
  for (RigidBody* rb : bodies_) {
    rb->pendingForce_ = Vec3(0.0f);
    rb->pendingTorque_ = Vec3(0.0f);
  }
  writeBack(seconds);
  updateTriggers(seconds);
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

namespace {

struct CandidateCollector : btBroadphaseAabbCallback {
  std::vector<btCollisionObject*>* out;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* other = nullptr;
  std::vector<Collider*>* out = nullptr;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() >= 0) return 0;
    bool otherIsFirst = w0->getCollisionObject() == other;
    Collider* c = colliderOf(other, otherIsFirst ? index0 : index1);
    if (c && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
    return 0;
  }
};

}  // namespace

void PhysicsWorld::updateTriggers(float seconds) {
  insideNow_.clear();
  for (Collider* t : triggers_) {
    if (t->destroyed() || !t->own_) continue;
    if (t->body_ && t->body_->inWorld_) {
      btTransform local(toBt(t->bodyRotation_), toBt(t->bodyOffset_));
      t->own_->setWorldTransform(t->body_->body_->getWorldTransform() * local);
      world_->updateSingleAabb(t->own_.get());
    }
    btVector3 lo, hi;
    t->own_->getCollisionShape()->getAabb(t->own_->getWorldTransform(), lo, hi);
    btVector3 grow(maxMove_, maxMove_, maxMove_);
    candidates_.clear();
    CandidateCollector collect;
    collect.out = &candidates_;
    broadphase_->aabbTest(lo - grow, hi + grow, collect);
    for (btCollisionObject* co : candidates_) {
      int kind = co->getUserIndex();
      if (kind != kBody && kind != kStatic) continue;
      if (kind == kBody && static_cast<RigidBody*>(co->getUserPointer()) == t->body_) continue;
      if (kind == kStatic && t->body_ == nullptr) continue;  // two fixed things never meet
      touched_.clear();
      OverlapCollector overlap;
      overlap.other = co;
      overlap.out = &touched_;
      world_->contactPairTest(t->own_.get(), co, overlap);
      for (Collider* c : touched_) {
        if (c->destroyed() || !layersCollide(t->object().layer(), c->object().layer())) continue;
        insideNow_.push_back({t->serial_, c->serial_, Ref<Collider>(t), Ref<Collider>(c)});
      }
    }
  }
  std::sort(insideNow_.begin(), insideNow_.end());
  insideNow_.erase(std::unique(insideNow_.begin(), insideNow_.end(),
                               [](const Inside& a, const Inside& b) { return !(a < b) && !(b < a); }),
                   insideNow_.end());
  // Entries and exits in the order of the pairs.
  size_t i = 0, k = 0;
  while (i < inside_.size() || k < insideNow_.size()) {
    if (k == insideNow_.size() || (i < inside_.size() && inside_[i] < insideNow_[k])) {
      zones_.push_back({inside_[i].triggerRef, inside_[i].otherRef, false});
      ++i;
    } else if (i == inside_.size() || insideNow_[k] < inside_[i]) {
      zones_.push_back({insideNow_[k].triggerRef, insideNow_[k].otherRef, true});
      ++k;
    } else {
      ++i;
      ++k;
    }
  }
  inside_.swap(insideNow_);
}

// --- Contacts ---

void PhysicsWorld::manifoldStarted(btPersistentManifold* m) { watch_.push_back(m); }

void PhysicsWorld::manifoldEnded(btPersistentManifold* m) {
  auto it = std::find(watch_.begin(), watch_.end(), m);
  if (it != watch_.end()) watch_.erase(it);
}

void PhysicsWorld::beforeSolve(float h) {
  // A manifold's contact begins in the substep in which its bodies meet: a point at or below zero
  // distance, or one they close within this substep at the speed they come in with (the solver treats
  // it as a contact now). Points that only lie within Bullet's breaking margin do not count, so bodies
  // resting near each other stay quiet.
  size_t keep = 0;
  for (size_t i = 0; i < watch_.size(); ++i) {
    btPersistentManifold* m = watch_[i];
    btVector3 rel = incomingVelocity(m->getBody0()) - incomingVelocity(m->getBody1());
    int touching = -1;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      btScalar closing = std::max(btScalar(0), -rel.dot(pt.m_normalWorldOnB));
      if (pt.getDistance() <= closing * h) {
        touching = p;
        break;
      }
    }
    if (touching < 0) {
      watch_[keep++] = m;
      continue;
    }
    const btManifoldPoint& pt = m->getContactPoint(touching);
    Collider* a = colliderOf(m->getBody0(), pt.m_index0);
    Collider* b = colliderOf(m->getBody1(), pt.m_index1);
    if (a == nullptr || b == nullptr) continue;
    contacts_.push_back({Ref<Collider>(a), Ref<Collider>(b), toGlm(rel),
                         toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), toGlm(pt.m_normalWorldOnB)});
  }
  watch_.resize(keep);
}

// --- Events ---

void PhysicsWorld::forEachListener(Scene& scene, Collider& c, const std::function<void(Component&)>& fn) {
  scene.forEachBehaviourOf(c.object(), fn);
  if (RigidBody* rb = c.attachedRigidBody(); rb && &rb->object() != &c.object()) scene.forEachBehaviourOf(rb->object(), fn);
}

void PhysicsWorld::deliverZone(Collider& trigger, Collider& other, bool entered) {
  if (entered) {
    forEachListener(scene_, trigger, [&](Component& b) { b.onZoneEntered(other); });
    forEachListener(scene_, other, [&](Component& b) { b.onZoneEntered(trigger); });
  } else {
    forEachListener(scene_, trigger, [&](Component& b) { b.onZoneExited(other); });
    forEachListener(scene_, other, [&](Component& b) { b.onZoneExited(trigger); });
  }
}

void PhysicsWorld::deliverEvents() {
  for (size_t i = 0; i < zones_.size(); ++i) {
    ZoneEvent e = zones_[i];
    Collider* t = e.trigger.get();
    Collider* o = e.other.get();
    if (t && o) deliverZone(*t, *o, e.entered);
  }
  zones_.clear();
  for (size_t i = 0; i < contacts_.size(); ++i) {
    ContactEvent e = contacts_[i];
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    Contact forA{a, b, &b->object(), b->attachedRigidBody(), e.relativeVelocity, e.point, e.normal};
    forEachListener(scene_, *a, [&](Component& c) { c.onContact(forA); });
    a = e.a.get();
    b = e.b.get();
    if (!a || !b) continue;
    Contact forB{b, a, &a->object(), a->attachedRigidBody(), -e.relativeVelocity, e.point, -e.normal};
    forEachListener(scene_, *b, [&](Component& c) { c.onContact(forB); });
  }
  contacts_.clear();
  for (size_t i = 0; i < broken_.size(); ++i) {
    Joint* j = broken_[i].get();
    if (j == nullptr) continue;
    scene_.forEachBehaviourOf(j->object(), [&](Component& c) { c.onJointBroken(*j); });
    if ((j = broken_[i].get())) scene_.destroy(*j);
  }
  broken_.clear();
}

void PhysicsWorld::run(FramePhase phase, float seconds) {
  switch (phase) {
    case FramePhase::PhysicsStep: physicsStep(seconds); break;
    case FramePhase::PhysicsEvents: deliverEvents(); break;
    case FramePhase::Removal: frameEnd(); break;
    default: break;
  }
}

void PhysicsWorld::frameEnd() {
  // Colliders destroyed this frame leave the triggers they were in now, while both still exist.
  for (size_t i = 0; i < inside_.size();) {
    Collider* t = inside_[i].triggerRef.get();
    Collider* o = inside_[i].otherRef.get();
    bool gone = !t || !o || t->destroyed() || o->destroyed() || t->object().destroyed() || o->object().destroyed();
    if (!gone) {
      ++i;
      continue;
    }
    inside_.erase(inside_.begin() + long(i));
    if (t && o) deliverZone(*t, *o, false);
  }
}

// --- Queries ---

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  uint32_t mask = kAllLayers;
  bool hitTriggers = false;
  Collider* collider = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
    int kind = co->getUserIndex();
    if (kind == kForeign) return false;
    return kind != kTrigger || hitTriggers;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = colliderOf(r.m_collisionObject, child);
    if (c == nullptr || !((mask >> c->object().layer()) & 1u)) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask) {
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0) || !isFinite(origin)) return std::nullopt;
  float reach = std::min(maxDistance, 1e5f);
  Vec3 dir = direction / len;
  btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
  RayCallback cb(from, to);
  cb.mask = layerMask;
  cb.hitTriggers = settings_.queriesHitTriggers;
  world_->rayTest(from, to, cb);
  if (!cb.hasHit() || cb.collider == nullptr) return std::nullopt;
  RaycastHit hit;
  hit.collider = cb.collider;
  hit.body = cb.collider->attachedRigidBody();
  hit.object = &cb.collider->object();
  hit.point = toGlm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * reach;
  return hit;
}

}  // namespace heist
