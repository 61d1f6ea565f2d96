// Impossible values in a scene file fail the load with the file, the JSON path and the reason.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "support/headless_world.h"

namespace heist::test {
namespace {

// One document that must not load, with two texts its error has to contain. The what text only
// labels a failing case in the test output.
struct BadCase {
  const char* what;
  Json doc;
  const char* where;   // part of the message: the JSON path
  const char* reason;  // part of the message
};

// Builds object "A" with id "a": the RigidBody is component 0, the BoxCollider 1, and whatever is
// in more follows from 2. The paths in cases() count on that order, so a joint passed in more is
// reported under /objects/0/components/2.
Json body(Json fields = Json::object(), Json more = Json::array()) {
  Json rb = {{"type", "RigidBody"}};
  // An argument written as {} arrives as null, not as an empty object, and update throws on null;
  // such calls keep the plain RigidBody.
  if (fields.is_object()) rb.update(fields);
  Json comps = Json::array({rb, {{"type", "BoxCollider"}}});
  for (auto& m : more) comps.push_back(m);
  return {{"id", "a"}, {"name", "A"}, {"components", comps}};
}

// Puts the object under test at index 0, so its paths begin /objects/0. The second object,
// "plain", has no components and serves as a joint target that exists but lacks a RigidBody.
Json with(Json object, Json physics = nullptr) {
  Json doc = {{"objects", {object, {{"id", "plain"}, {"name", "Plain"}}}}};
  // Without physics settings the key is left out altogether rather than written as null.
  if (!physics.is_null()) doc["physics"] = physics;
  return doc;
}

// An object with a single component, at index 0, and no RigidBody. Given a joint instead of a
// collider, it makes the case of a joint without a body.
Json shape(Json collider) { return {{"name", "S"}, {"components", {collider}}}; }

// Each path leads to the innermost value at fault: in ignoreLayerCollisions {{3, 40}} the 40 is
// entry 1 of pair 0, hence /0/1. Where a key or word is unknown, the reason may be a valid one the
// message has to offer, as "spring" for "stiffness".
std::vector<BadCase> cases() {
  return {
      {"negative mass", with(body({{"mass", -1}})), "/objects/0/components/0/mass", "mass"},
      {"zero mass on a moving body", with(body({{"mass", 0}})), "/objects/0/components/0/mass", "above 0"},
      {"joint tied to its own body", with(body({}, {{{"type", "FixedJoint"}, {"connectedBody", "a"}}})),
       "/objects/0/components/2/connectedBody", "own"},
      {"connected body id unknown", with(body({}, {{{"type", "SpringJoint"}, {"connectedBody", "nobody"}}})),
       "/objects/0/components/2/connectedBody", "nobody"},
      {"connected object has no body", with(body({}, {{{"type", "SpringJoint"}, {"connectedBody", "plain"}}})),
       "/objects/0/components/2/connectedBody", "RigidBody"},
      {"joint without a body", with(shape({{"type", "FixedJoint"}})), "/objects/0/components/0", "needs a RigidBody"},
      {"negative break force", with(body({}, {{{"type", "FixedJoint"}, {"breakForce", -5}}})),
       "/objects/0/components/2/breakForce", "of N, 0 or more"},
      {"negative box size", with(shape({{"type", "BoxCollider"}, {"size", {1, -1, 1}}})),
       "/objects/0/components/0/size", "0 or more"},
      {"negative sphere radius", with(shape({{"type", "SphereCollider"}, {"radius", -0.5}})),
       "/objects/0/components/0/radius", "radius"},
      {"negative capsule height", with(shape({{"type", "CapsuleCollider"}, {"height", -2}})),
       "/objects/0/components/0/height", "height"},
      {"capsule axis unknown", with(shape({{"type", "CapsuleCollider"}, {"direction", "w"}})),
       "/objects/0/components/0/direction", "\"y\""},
      {"drive with an unknown key", with(body({}, {{{"type", "DrivenJoint"}, {"xDrive", {{"stiffness", 5}}}}})),
       "/objects/0/components/2/xDrive/stiffness", "spring"},
      {"negative drive spring", with(body({}, {{{"type", "DrivenJoint"}, {"yzDrive", {{"spring", -5}}}}})),
       "/objects/0/components/2/yzDrive/spring", "0 or more"},
      {"motion unknown", with(body({}, {{{"type", "DrivenJoint"}, {"xMotion", "loose"}}})),
       "/objects/0/components/2/xMotion", "\"locked\""},
      {"spring limits crossed", with(body({}, {{{"type", "SpringJoint"}, {"minDistance", 2}, {"maxDistance", 1}}})),
       "/objects/0/components/2/minDistance", "maxDistance"},
      {"physics: unknown setting", with(shape({{"type", "BoxCollider"}}), {{"gravityy", {0, -1, 0}}}),
       "/physics/gravityy", "unknown"},
      {"physics: layer out of range", with(shape({{"type", "BoxCollider"}}), {{"ignoreLayerCollisions", {{3, 40}}}}),
       "/physics/ignoreLayerCollisions/0/1", "0 to 31"},
      {"physics: no substeps", with(shape({{"type", "BoxCollider"}}), {{"substeps", 0}}), "/physics/substeps",
       "from 1"},
      {"physics: props at no iterations", with(shape({{"type", "BoxCollider"}}), {{"propSolverIterations", 0}}),
       "/physics/propSolverIterations", "from 1"},
  };
}

// One world serves all the loads, and the checks are EXPECTs, so one wrong message does not hide
// the cases after it.
TEST(SceneFile, ImpossibleValuesFailNamingWhereAndWhy) {
  HeadlessWorld world;
  Services& services = world.services;
  for (const BadCase& c : cases()) {
    try {
      // The document is handed over in memory; the path is the name the message must repeat.
      auto scene = loadScene(c.doc, "levels/bad.json", services);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const LoadError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("levels/bad.json"), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find(c.where), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << c.what << ": " << m;
    }
  }
}

TEST(SceneFile, GoodValuesLoadAndRoundTripThroughTheFieldList) {
  // JSON has no number for infinity, so an unlimited force is spelled "inf".
  Json drive = {{"spring", 500}, {"damper", 2}, {"maxForce", "inf"}};
  Json doc = with(body({{"mass", 3}, {"isKinematic", true}}, {{{"type", "DrivenJoint"},
                                                               {"xDrive", drive},
                                                               {"targetRotation", {0, 0, 0, 2}},
                                                               {"angularXMotion", "limited"}}}),
                  {{"gravity", {0, -5, 0}},
                   {"substeps", 1},
                   {"ignoreLayerCollisions", {{10, 0}}},
                   {"queriesHitTriggers", true},
                   {"propSolverIterations", 7}});
  SceneRun run(doc);
  EXPECT_EQ(run.physics().settings().propSolverIterations, 7);
  // The file lists the pair as 10, 0 and it is asked for as 0, 10: the order within a pair does
  // not matter. Layer 11 shows that a neighbour is left alone.
  EXPECT_FALSE(run.physics().layersCollide(0, 10));
  EXPECT_TRUE(run.physics().layersCollide(0, 11));
  EXPECT_EQ(run.physics().settings().gravity, Vec3(0, -5, 0));
  DrivenJoint& j = run.get<DrivenJoint>("A");
  EXPECT_EQ(j.xDrive, (DriveSettings{500, 2, INFINITY}));
  // The file gives w last and Quat takes it first, so {0, 0, 0, 2} becomes Quat(2, 0, 0, 0). The
  // length of 2 is kept, not normalised to 1.
  EXPECT_EQ(j.targetRotation, Quat(2, 0, 0, 0));
  for (const FieldInfo* f : j.typeInfo().allFields()) {
    if (f->name == "xDrive") {
      // Writing the field must give back the JSON it was read from, "inf" included. Json compares
      // numbers by value, so 500 matches whether written as an integer or a float.
      EXPECT_EQ(f->write(j), drive);
    }
  }
}

}  // namespace
}  // namespace heist::test
