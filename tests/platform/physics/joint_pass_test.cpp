// The solver's own pass over the joints' and contacts' rows gives what Bullet's resolver gives, bit for
// bit: a ragdoll walking and tripping over a box, a hinge swinging into its limits, a spring pulling a
// body that cannot turn (whose rows Bullet's resolver keeps), joints to the world and to a kinematic body;
// with and without a residual threshold (Bullet stops iterating early once every row's change is under
// it); and with a crate that cannot turn on the floor, whose contacts leave them all to Bullet's pass.
#include <cmath>
#include <cstring>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/physics/soft_row_solver.h"

namespace heist::test {
namespace {

Json extras() {
  Json list = Json::array();
  // A door-like hinge on the world, swung hard into its limits by an offset weight.
  list.push_back({{"name", "Door"},
                  {"position", {3, 1.5, 0}},
                  {"rotation", {0, 0, 0.38, 0.925}},
                  {"components",
                   {{{"type", "RigidBody"}, {"mass", 3}},
                    {{"type", "BoxCollider"}, {"size", {1.2, 0.1, 0.6}}},
                    {{"type", "DrivenJoint"},
                     {"anchor", {-0.6, 0, 0}},
                     {"axis", {0, 0, 1}},
                     {"xMotion", "locked"},
                     {"yMotion", "locked"},
                     {"zMotion", "locked"},
                     {"angularXMotion", "limited"},
                     {"lowAngularXLimit", -20},
                     {"highAngularXLimit", 15},
                     {"angularYMotion", "locked"},
                     {"angularZMotion", "locked"},
                     {"xDrive", {{"spring", 50}, {"damper", 2}, {"maxForce", 40}}}}}}});
  // A weight that cannot turn on a spring to a box that can.
  list.push_back(
      {{"id", "anchorbox"},
       {"name", "AnchorBox"},
       {"position", {-3, 0.25, 0}},
       {"components", {{{"type", "RigidBody"}, {"mass", 4}}, {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}}}});
  list.push_back({{"name", "Weight"},
                  {"position", {-3, 2.5, 0.4}},
                  {"components",
                   {{{"type", "RigidBody"}, {"mass", 1}, {"freezeRotation", true}},
                    {{"type", "SphereCollider"}, {"radius", 0.2}},
                    {{"type", "SpringJoint"},
                     {"connectedBody", "anchorbox"},
                     {"spring", 400},
                     {"damper", 3},
                     {"maxDistance", 0.8}}}}});
  // A lamp hanging from a kinematic hook (a body Bullet does not move, though it has one).
  list.push_back({{"id", "hook"},
                  {"name", "Hook"},
                  {"position", {0, 3, -3}},
                  {"components",
                   {{{"type", "RigidBody"}, {"mass", 1}, {"isKinematic", true}},
                    {{"type", "BoxCollider"}, {"size", {0.2, 0.2, 0.2}}}}}});
  list.push_back({{"name", "Lamp"},
                  {"position", {0.4, 2.4, -3}},
                  {"components",
                   {{{"type", "RigidBody"}, {"mass", 2}},
                    {{"type", "SphereCollider"}, {"radius", 0.15}},
                    {{"type", "DrivenJoint"},
                     {"connectedBody", "hook"},
                     {"anchor", {-0.4, 0.6, 0}},
                     {"xMotion", "locked"},
                     {"yMotion", "locked"},
                     {"zMotion", "locked"},
                     {"yzDrive", {{"spring", 30}, {"damper", 1}, {"maxForce", "inf"}}}}}}});
  // A box in the ragdoll's way.
  list.push_back(
      {{"name", "Crate"},
       {"position", {0, 0.3, 1.2}},
       {"components", {{{"type", "RigidBody"}, {"mass", 6}}, {{"type", "BoxCollider"}, {"size", {0.6, 0.6, 0.6}}}}}});
  return list;
}

std::vector<float> play(bool ownPass, float residualThreshold, bool stiffCrate) {
  Json objects = ragdollObjects();
  for (auto& o : extras()) objects.push_back(o);
  if (stiffCrate)
    objects.push_back({{"name", "StiffCrate"},
                       {"position", {-1.5, 0.6, 0}},
                       {"components",
                        {{{"type", "RigidBody"}, {"mass", 2}, {"freezeRotation", true}},
                         {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}}}});
  SceneRun run(sceneWith(objects, {{"solverIterations", 20}, {"jointSolverIterations", 20}}));
  run.physics().solver().ownRowPass = ownPass;
  run.physics().bullet().getSolverInfo().m_leastSquaresResidualThreshold = residualThreshold;
  RigidBody& hips = run.get<RigidBody>("Hips");
  std::vector<RigidBody*> bodies = run.scene().findAll<RigidBody>();
  std::vector<float> trace;
  for (int i = 0; i < 150; ++i) {
    Vec3 v = hips.velocity();
    hips.setVelocity({0, v.y, 1.5f});
    run.step();
    for (RigidBody* b : bodies) {
      Vec3 p = b->object().position(), w = b->angularVelocity();
      Quat q = b->object().rotation();
      trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, w.x, w.y, w.z});
    }
  }
  return trace;
}

TEST(JointPass, GivesBulletsResultToTheBit) {
  for (bool stiffCrate : {false, true})
    for (float threshold : {0.0f, 1e-4f}) {
      std::vector<float> bullet = play(false, threshold, stiffCrate), ours = play(true, threshold, stiffCrate);
      ASSERT_EQ(bullet.size(), ours.size());
      size_t first = 0;
      while (first < ours.size() && std::memcmp(&bullet[first], &ours[first], sizeof(float)) == 0) ++first;
      EXPECT_EQ(first, ours.size()) << "threshold " << threshold << (stiffCrate ? ", stiff crate" : "")
                                    << ": first differs at value " << first << " (" << bullet[first] << " against "
                                    << ours[first] << ")";
    }
}

// The scene does what the comparison needs: the door reaches its limits, the spring stretches, the
// crate is pushed.
TEST(JointPass, TheSceneTakesEveryKindOfRow) {
  Json objects = ragdollObjects();
  for (auto& o : extras()) objects.push_back(o);
  SceneRun run(sceneWith(objects, {{"solverIterations", 20}, {"jointSolverIterations", 20}}));
  RigidBody& hips = run.get<RigidBody>("Hips");
  bool limited = false, stretched = false;
  for (int i = 0; i < 150; ++i) {
    Vec3 v = hips.velocity();
    hips.setVelocity({0, v.y, 1.5f});
    run.step();
    JointConstraint* door = run.get<DrivenJoint>("Door").constraint();
    JointConstraint* spring = run.get<SpringJoint>("Weight").constraint();
    limited = limited || (door && door->rowCount() == 7);  // 5 locked, the drive, a limit
    stretched = stretched || (spring && spring->rowCount() == 1);
  }
  EXPECT_TRUE(limited);
  EXPECT_TRUE(stretched);
  EXPECT_GT(glm::length(run.find("Crate").position() - Vec3(0, 0.3f, 1.2f)), 0.05f);
  EXPECT_GT(glm::length(run.find("Lamp").position() - Vec3(0.4f, 2.4f, -3)), 0.05f) << "the lamp did not swing";
  EXPECT_EQ(run.find("Hook").position(), Vec3(0, 3, -3));
}

}  // namespace
}  // namespace heist::test
