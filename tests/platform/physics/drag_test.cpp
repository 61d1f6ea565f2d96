// Drag slows a body as its field says (a share of its speed lost each second: v = v0 e^(-drag t)), bit for
// bit as Bullet's own damping would, with bodies of many drags flying side by side in one scene.
#include <cmath>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

struct DragCase {
  float drag, angularDrag;
};

TEST(Drag, EachBodySlowsByItsOwnDragAsBulletWould) {
  const std::vector<DragCase> cases = {{0, 0},        {0.5f, 0.05f}, {2, 1},    {8, 3}, {0.5f, 2},
                                       {1.25f, 0.5f}, {3, 0},        {0.1f, 9}, {6, 6}, {0.75f, 0.75f}};
  Json objects = Json::array();
  for (size_t i = 0; i < cases.size(); ++i)
    objects.push_back(
        {{"name", "Ball" + std::to_string(i)},
         {"position", {float(i) * 3, 0, 0}},
         {"components",
          {{{"type", "RigidBody"}, {"mass", 1}, {"drag", cases[i].drag}, {"angularDrag", cases[i].angularDrag}},
           {{"type", "SphereCollider"}, {"radius", 0.5}}}}});
  SceneRun run(sceneWith(objects, {{"gravity", {0, 0, 0}}, {"substeps", 2}}, false));
  const float h = run.stepLength() / 2;
  const btVector3 v0(0, 0, 10), w0(0, 4, 0);
  // Bullet's own damping, on a body of the same settings kept out of the world.
  std::vector<std::unique_ptr<btRigidBody>> bullet;
  for (size_t i = 0; i < cases.size(); ++i) {
    RigidBody& rb = run.get<RigidBody>("Ball" + std::to_string(i));
    rb.setVelocity(Vec3(0, 0, 10));
    rb.setAngularVelocity(Vec3(0, 4, 0));
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, nullptr);
    bullet.push_back(std::make_unique<btRigidBody>(ci));
    bullet.back()->setLinearVelocity(v0);
  }
  run.step(1);  // the drags reach Bullet with the first step
  for (size_t i = 0; i < cases.size(); ++i) {
    const btRigidBody& b = *run.get<RigidBody>("Ball" + std::to_string(i)).bullet();
    bullet[i]->setDamping(b.getLinearDamping(), b.getAngularDamping());
    bullet[i]->setLinearVelocity(b.getLinearVelocity());
  }
  const int steps = int(1.0f / run.stepLength() + 0.5f) - 1;
  run.step(steps);
  for (int s = 0; s < 2 * steps; ++s)
    for (auto& b : bullet) b->applyDamping(h);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("drag " + std::to_string(cases[i].drag) + ", angular " + std::to_string(cases[i].angularDrag));
    RigidBody& rb = run.get<RigidBody>("Ball" + std::to_string(i));
    const float t = float(steps + 1) * run.stepLength();
    EXPECT_NEAR(rb.velocity().z, 10 * std::exp(-cases[i].drag * t), 1e-3f * 10);
    EXPECT_NEAR(rb.angularVelocity().y, 4 * std::exp(-cases[i].angularDrag * t), 1e-3f * 4);
    EXPECT_EQ(rb.bullet()->getLinearVelocity().z(), bullet[i]->getLinearVelocity().z());
    EXPECT_EQ(rb.velocity().x, 0.0f);
  }
}

}  // namespace
}  // namespace heist::test
