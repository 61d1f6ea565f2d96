// A kinematic body takes its velocity from how it was moved, however it came into the world: the game's own,
// switched to kinematic in play, or a bare Bullet body added as a collision object or a rigid body; and
// one taken out again is forgotten (a step after its removal touches nothing of it).
#include <memory>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

enum class Way { AsCollisionObject, AsRigidBody, AddedStatic };

struct WayCase {
  const char* name;
  Way way;
};

class BareKinematic : public ::testing::TestWithParam<WayCase> {};

TEST_P(BareKinematic, TakesItsVelocityFromItsMoveAndIsForgottenWhenRemoved) {
  SceneRun run(sceneWith(Json::array(), {{"gravity", {0, 0, 0}}, {"substeps", 2}}, false));
  btDiscreteDynamicsWorld& world = run.physics().bullet();
  btSphereShape shape(0.5f);
  auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &shape));
  body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  body->setActivationState(DISABLE_DEACTIVATION);
  switch (GetParam().way) {
    case Way::AsCollisionObject:
      world.addCollisionObject(body.get());
      break;
    case Way::AsRigidBody:
      world.addRigidBody(body.get());
      body->setActivationState(DISABLE_DEACTIVATION);  // Bullet puts a body added static to sleep
      break;
    case Way::AddedStatic:
      // Added as a fixed body, made kinematic in the world.
      body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addRigidBody(body.get());
      body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->forceActivationState(DISABLE_DEACTIVATION);
      break;
  }
  run.step();
  // Moved 0.1 along x between two steps: Bullet's first substep sees the move (its length over the substep).
  body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.1f, 0, 0)));
  world.stepSimulation(run.stepLength() / 2, 0, run.stepLength() / 2);
  EXPECT_NEAR(body->getLinearVelocity().x(), 0.1f / (run.stepLength() / 2), 1e-3f);
  world.removeCollisionObject(body.get());
  body.reset();
  run.step(3);  // with the body gone: nothing of it is looked at (the address sanitizer would tell)
}

INSTANTIATE_TEST_SUITE_P(Ways, BareKinematic,
                         ::testing::Values(WayCase{"AsCollisionObject", Way::AsCollisionObject},
                                           WayCase{"AsRigidBody", Way::AsRigidBody},
                                           WayCase{"AddedStatic", Way::AddedStatic}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kinematic, AGameBodySwitchedInPlayCarriesItsMoveIntoContacts) {
  Json pusher = {{"name", "Pusher"},
                 {"position", {-1, 0.5, 0}},
                 {"components", {{{"type", "RigidBody"}, {"mass", 1}}, {{"type", "BoxCollider"}}}}};
  Json box = {{"name", "Box"},
              {"position", {0.6, 0.5, 0}},
              {"components", {{{"type", "RigidBody"}, {"mass", 1}}, {{"type", "BoxCollider"}, {"size", {0.2, 1, 1}}}}}};
  SceneRun run(sceneWith({pusher, box}));
  run.seconds(0.5f);
  run.get<RigidBody>("Pusher").setKinematic(true);
  GameObject& p = run.find("Pusher");
  for (int i = 0; i < 50; ++i) {
    p.setPosition(p.position() + Vec3(0.03f, 0, 0));  // its front goes from -0.5 to 1.0
    run.step();
  }
  EXPECT_GT(run.find("Box").position().x, 0.9f) << "pushed ahead, not passed through";
}

}  // namespace
}  // namespace heist::test

namespace heist::test {
namespace {

// A body that is not the game's (Bullet's own user indices) has no layer: its groups and masks decide, so
// it lands on the game's ground and stays there.
TEST(BareBody, FallsOntoTheGroundAndRests) {
  SceneRun run(sceneWith(Json::array()));
  btDiscreteDynamicsWorld& world = run.physics().bullet();
  btSphereShape shape(0.25f);
  btVector3 inertia(0, 0, 0);
  shape.calculateLocalInertia(1, inertia);
  btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &shape, inertia);
  ci.m_startWorldTransform.setOrigin(btVector3(0, 2, 0));
  btRigidBody body(ci);
  world.addRigidBody(&body);
  run.seconds(2);
  EXPECT_NEAR(body.getWorldTransform().getOrigin().y(), 0.25f, 0.02f);
  world.removeRigidBody(&body);
  run.step(2);
}

}  // namespace
}  // namespace heist::test
