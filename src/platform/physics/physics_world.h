// The physics of one scene: a Bullet world made with the scene (a SceneSystem), configured by the scene
// file's "physics" section, stepped by the loop at the fixed step. It owns the Bullet objects behind the
// scene's bodies, colliders and joints, writes dynamic bodies' poses back to their objects after each
// step, and delivers what the step found, in this order: trigger entries and exits, contact starts,
// broken joints. Game code reaches it with physicsOf(scene).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/contact.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "platform/scene/scene_system.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btCollisionObject;
class btCollisionShape;
class btPersistentManifold;
class btRigidBody;
class btDiscreteDynamicsWorld;
struct btOverlapFilterCallback;
struct btDbvtProxy;

namespace heist {

class Scene;
class RigidBody;
class Collider;
class Joint;
class SoftRowSolver;

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

struct PhysicsSettings {
  Vec3 gravity{0.0f, -9.81f, 0.0f};  // units/s^2
  int substeps = 2;                  // Bullet steps per physics step
  int solverIterations = 10;         // for contacts
  int jointSolverIterations = 20;    // for joints (the ragdoll stands on these)
  // For the contacts of islands without any joint (loose props, apart from the robber); 0: solverIterations.
  int propSolverIterations = 0;
  bool queriesHitTriggers = false;  // ray casts hit trigger colliders
  float jointErp = 0.5f;            // share of a hard joint row's error corrected per substep
  // Bit b of layerCollisions[a]: layers a and b collide. All pairs on by default.
  std::array<uint32_t, 32> layerCollisions;
  PhysicsSettings() { layerCollisions.fill(kAllLayers); }
};

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  // {"gravity": [0, -9.81, 0], "substeps": 2, "solverIterations": 10, "jointSolverIterations": 20,
  //  "propSolverIterations": 10, "queriesHitTriggers": false, "jointErp": 0.5,
  //  "ignoreLayerCollisions": [[10, 0], [13, 12]]}
  void configure(const nlohmann::json& section, LoadContext& ctx) override;
  void run(FramePhase phase, float seconds) override;
  // The three phases the world works in: one fixed step; its events, in their fixed order; and, before
  // destroyed objects are removed, the zone exits of colliders destroyed during the frame.
  void physicsStep(float seconds);
  void deliverEvents();
  void frameEnd();

  const PhysicsSettings& settings() const { return settings_; }
  void setGravity(const Vec3& g);
  void setSubsteps(int n);
  void setSolverIterations(int contacts, int joints);
  void setPropSolverIterations(int contacts);  // 0: as solverIterations
  void setQueriesHitTriggers(bool on) { settings_.queriesHitTriggers = on; }
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;

  // The first collider along the ray within maxDistance whose object's layer is in layerMask.
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    uint32_t layerMask = kAllLayers);

  // Physics-internal: for components, tests and benchmarks.
  btDiscreteDynamicsWorld& bullet() { return *world_; }
  SoftRowSolver& solver() { return *solver_; }
  Scene& scene() const { return scene_; }
  void manifoldStarted(btPersistentManifold* m);
  void manifoldEnded(btPersistentManifold* m);
  void beforeSolve(float h);
  void updateBounds();

 private:
  friend class RigidBody;
  friend class Collider;
  friend class Joint;
  bool keepBounds(btDbvtProxy* proxy);
  struct ContactEvent {
    Ref<Collider> a, b;
    Vec3 relativeVelocity, point, normal;  // a's velocity minus b's; normal from b toward a
  };
  struct ZoneEvent {
    Ref<Collider> trigger, other;
    bool entered;
  };
  struct Inside {
    uint64_t trigger, other;  // collider serials: the order of events
    Ref<Collider> triggerRef, otherRef;
    bool operator<(const Inside& o) const { return trigger != o.trigger ? trigger < o.trigger : other < o.other; }
  };

  // Components' calls.
  void addBody(RigidBody& rb);
  void removeBody(RigidBody& rb);
  void applyBodySettings(RigidBody& rb);
  void rebuildShape(RigidBody& rb);
  bool reshape(RigidBody& rb);  // the same colliders moved or scaled: the shape follows in place, or false
  void teleport(RigidBody& rb);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void colliderMoved(Collider& c);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void queueForce(RigidBody& rb);

  void sync();
  void syncJoints();
  void buildConstraint(Joint& j, RigidBody& own, RigidBody* connected);
  void dropConstraint(Joint& j);
  void breakJoint(Joint& j);
  void readd(btRigidBody* body);
  RigidBody* ownerOf(const Collider& c) const;
  RigidBody* bodyOf(const Joint& j) const;
  void placeOwnObject(Collider& c);
  void makeOwnObject(Collider& c);
  void updateTriggers(float seconds);
  void writeBack(float seconds);
  void deliverZone(Collider& trigger, Collider& other, bool entered);
  static void forEachListener(Scene& scene, Collider& c, const std::function<void(Component&)>& fn);

  Scene& scene_;
  PhysicsSettings settings_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<SoftRowSolver> solver_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btCollisionShape> emptyShape_;

  std::vector<RigidBody*> bodies_;      // in the world, in the order they came
  std::vector<RigidBody*> forced_;      // with a force or torque for the next step, in the order they got it
  std::vector<RigidBody*> writeOrder_;  // parents before children
  bool writeOrderDirty_ = false;
  std::vector<Collider*> colliders_;  // in the world, in the order they came
  std::vector<Collider*> triggers_;
  std::vector<Joint*> joints_;
  uint64_t nextSerial_ = 1;

  std::vector<btPersistentManifold*> watch_;  // manifolds with points that have not touched yet
  std::vector<ContactEvent> contacts_;
  std::vector<ZoneEvent> zones_;
  std::vector<Ref<Joint>> broken_;
  std::vector<Inside> inside_, insideNow_;
  std::vector<btCollisionObject*> candidates_;
  std::vector<Collider*> touched_;
  // What the last trigger pass found inside each trigger, pair by pair: a pair where neither side has
  // moved since (a resting item in a fixed zone) is taken over as it was, not tested again; only pairs
  // with a side that moved are tested (physics_events.cpp).
  struct TriggerPair {
    int otherStamp;         // the other collision object, by a stamp never given twice
    Ref<Collider> keep;     // the collider that keeps the other object's notes (Collider::Pass)
    uint32_t first, count;  // its colliders inside, in pairHits_
  };
  std::vector<TriggerPair> pairs_, pairsNow_;
  std::vector<Collider*> pairHits_, pairHitsNow_;
  std::vector<btCollisionObject*> moved_;  // bodies and fixed colliders moved or new since the last pass
  uint64_t triggerPass_ = 0;
  int nextStamp_ = 0;
  float maxMove_ = 0.0f;  // farthest any body moved in the last step, for trigger candidate bounds
  float stepSeconds_ = 0.02f;
};

PhysicsWorld& physicsOf(Scene& scene);

}  // namespace heist
