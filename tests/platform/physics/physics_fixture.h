// Test support: a scene built from JSON in the headless world and stepped exactly as the loop steps it
// (physics-step hooks, the world's step, its events, the end of the frame), and a behaviour that records
// what the physics world tells it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/driven_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/spring_joint.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/time/game_time.h"
#include "support/headless_world.h"

namespace heist::test {

using Json = nlohmann::json;

class Recorder : public Behaviour {
  HEIST_COMPONENT(Recorder)
 public:
  struct Zone {
    bool entered;
    std::string other;  // the other collider's object
    uint64_t step;
  };
  struct Touch {
    std::string other;
    Vec3 relativeVelocity, normal;
    uint64_t step;
  };
  std::vector<Zone> zones;
  std::vector<Touch> contacts;
  int jointsBroken = 0;
  std::vector<std::string> order;  // kinds of events in the order they came

  void onZoneEntered(Collider& other) override;
  void onZoneExited(Collider& other) override;
  void onContact(const Contact& c) override;
  void onJointBroken(Joint& joint) override;
};

class SceneRun {
 public:
  explicit SceneRun(const Json& doc, float step = 0.02f);
  Scene& scene() { return world_.scene(); }
  PhysicsWorld& physics() { return physicsOf(scene()); }
  GameObject& find(const std::string& name);
  template <class T>
  T& get(const std::string& name) {
    T* t = find(name).get<T>();
    if (!t) throw std::runtime_error(name + " lacks the component");
    return *t;
  }
  // One physics step as the loop runs it, then the end of a frame.
  void step(int count = 1) { world_.physicsSteps(count); }
  void seconds(float s) { step(int(s / world_.time.fixedDeltaTime + 0.5f)); }
  uint64_t steps() const { return world_.time.stepCount; }
  float stepLength() const { return world_.time.fixedDeltaTime; }

 private:
  HeadlessWorld world_;
};

// A scene document: the given physics settings and objects, plus a ground box (top at y = 0).
Json sceneWith(Json objects, Json physics = Json::object(), bool ground = true);
Json groundObject();

// The 13-part ragdoll (hips, torso, head, arms, legs, feet) standing on the ground, hips drive 5000 to
// the world, limb drives 500. Names: Hips, Torso, Head, UpperArmL/R, LowerArmL/R, UpperLegL/R,
// LowerLegL/R, FootL/R.
Json ragdollObjects(Vec3 at = Vec3(0.0f));

// Degrees between the object's up direction and the world's.
float tiltDegrees(const GameObject& o);

}  // namespace heist::test
