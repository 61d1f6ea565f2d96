/*
 * Builds JSON scene documents for the physics tests, loads them into a headless world and logs the
 * physics events that reach a behaviour. A test composes its objects, sceneWith wraps them with
 * settings and a ground, and SceneRun loads the result, ready to be stepped. Recorder then appends
 * to a list per kind of event and to one shared order list, so tests can check both the details
 * and the sequence across kinds.
 */
#include "physics_fixture.h"

#include <cmath>
#include <stdexcept>

#include "platform/scene/fields.h"

namespace heist::test {

HEIST_REGISTER(Recorder) { return describe<Recorder>("Recorder"); }

void Recorder::onZoneEntered(Collider& other) {
  // The step count is stored with each event, so a test can tell in which step it came. The name
  // is kept as a string of its own, which stays valid if the other object is destroyed.
  zones.push_back({true, other.object().name(), scene().time().stepCount});
  order.push_back("zone");
}
void Recorder::onZoneExited(Collider& other) {
  zones.push_back({false, other.object().name(), scene().time().stepCount});
  order.push_back("zone");
}
void Recorder::onContact(const Contact& c) {
  contacts.push_back({c.object->name(), c.relativeVelocity, c.normal, scene().time().stepCount});
  order.push_back("contact");
}
void Recorder::onJointBroken(Joint&) {
  ++jointsBroken;
  order.push_back("joint");
}

SceneRun::SceneRun(const Json& doc, float step) {
  // The step length is set before the document loads, so the scene never starts with a different
  // one.
  world_.time.fixedDeltaTime = step;
  world_.loadDocument(doc);
}

GameObject& SceneRun::find(const std::string& name) {
  GameObject* o = scene().find(name);
  // A misspelt name fails the test with a message instead of passing on a null pointer.
  if (!o) throw std::runtime_error("no object " + name);
  return *o;
}

Json groundObject() {
  // The box is 1 high and centred at -0.5, which puts its top at y = 0. It has no rigid body, so
  // it stays fixed.
  return {{"name", "Ground"},
          {"tag", "Ground"},
          {"position", {0, -0.5, 0}},
          {"components", {{{"type", "BoxCollider"}, {"size", {60, 1, 60}}}}}};
}

Json sceneWith(Json objects, Json physics, bool ground) {
  // A null list is accepted too: push_back turns it into an array. The ground goes last, after the
  // caller's objects.
  if (ground) objects.push_back(groundObject());
  Json doc = {{"objects", objects}};
  // An empty or null value leaves the key out, so the loader's own settings apply.
  if (!physics.empty()) doc["physics"] = physics;
  return doc;
}

namespace {

Json part(const std::string& name, Vec3 p, float mass, Json collider, Json joint) {
  // The id equals the name, so joints can refer to a part by name; the tag lets tests tell ragdoll
  // parts from props.
  Json o = {{"id", name}, {"name", name}, {"tag", "Player"}, {"position", {p.x, p.y, p.z}}};
  o["components"] = Json::array({{{"type", "RigidBody"}, {"mass", mass}}, collider, joint});
  return o;
}

Json box(Vec3 s) { return {{"type", "BoxCollider"}, {"size", {s.x, s.y, s.z}}}; }
Json capsule(float r, float h) { return {{"type", "CapsuleCollider"}, {"radius", r}, {"height", h}}; }

Json limb(const char* connected, Vec3 anchor, float spring = 500) {
  // JSON has no number for infinity, hence the string.
  Json drive = {{"spring", spring}, {"damper", 0}, {"maxForce", "inf"}};
  return {{"type", "DrivenJoint"},
          {"connectedBody", connected},
          {"anchor", {anchor.x, anchor.y, anchor.z}},
          {"xMotion", "locked"},
          {"yMotion", "locked"},
          {"zMotion", "locked"},
          {"xDrive", drive},
          {"yzDrive", drive}};
}

}  // namespace

Json ragdollObjects(Vec3 at) {
  auto P = [&](float x, float y, float z) { return at + Vec3(x, y, z); };
  Json drive = {{"spring", 5000}, {"damper", 0}, {"maxForce", "inf"}};
  // Unlike a limb's joint, this one names no connected body and locks no motion.
  Json hipsJoint = {{"type", "DrivenJoint"}, {"xDrive", drive}, {"yzDrive", drive}};
  Json list = Json::array();
  list.push_back(part("Hips", P(0, 1.12f, 0), 8, box({0.34f, 0.2f, 0.2f}), hipsJoint));
  list.push_back(part("Torso", P(0, 1.43f, 0), 10, box({0.36f, 0.4f, 0.2f}), limb("Hips", {0, -0.2f, 0})));
  list.push_back(
      part("Head", P(0, 1.78f, 0), 4, {{"type", "SphereCollider"}, {"radius", 0.12f}}, limb("Torso", {0, -0.13f, 0})));
  // Parts are listed after the part they connect to. Anchors are offsets from the part's own
  // centre: the lower leg's is at 0.33 + 0.23 = 0.56, exactly the upper leg's lower end, 0.8 -
  // 0.24.
  for (int side = 0; side < 2; ++side) {
    float x = side == 0 ? -1.0f : 1.0f;
    std::string s = side == 0 ? "L" : "R";
    list.push_back(part("UpperArm" + s, P(0.26f * x, 1.45f, 0), 2, capsule(0.05f, 0.3f), limb("Torso", {0, 0.15f, 0})));
    list.push_back(part("LowerArm" + s, P(0.26f * x, 1.14f, 0), 1.5f, capsule(0.05f, 0.28f),
                        limb(("UpperArm" + s).c_str(), {0, 0.14f, 0})));
    list.push_back(part("UpperLeg" + s, P(0.1f * x, 0.8f, 0), 5, capsule(0.07f, 0.48f), limb("Hips", {0, 0.24f, 0})));
    list.push_back(part("LowerLeg" + s, P(0.1f * x, 0.33f, 0), 3.5f, capsule(0.06f, 0.46f),
                        limb(("UpperLeg" + s).c_str(), {0, 0.23f, 0})));
    list.push_back(part("Foot" + s, P(0.1f * x, 0.04f, 0.05f), 1, box({0.12f, 0.08f, 0.25f}),
                        limb(("LowerLeg" + s).c_str(), {0, 0.05f, -0.05f})));
  }
  return list;
}

float tiltDegrees(const GameObject& o) {
  // Rounding can push the dot product just past 1, where acos returns NaN. Turning about the
  // vertical does not count as tilt: upright gives 0, lying flat 90.
  float c = std::clamp(glm::dot(o.up(), Vec3(0, 1, 0)), -1.0f, 1.0f);
  return std::acos(c) * 180.0f / 3.14159265f;
}

}  // namespace heist::test
