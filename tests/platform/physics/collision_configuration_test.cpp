// The game's collision configuration gives Bullet's own contacts bit for bit: the same pile of capsules,
// spheres and boxes tumbling down steps, in a world of each, ends in exactly the same poses.
#include "platform/physics/collision_configuration.h"

#include <memory>
#include <random>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "platform/physics/collider.h"

namespace heist::test {
namespace {

// Builds the same scene in two Bullet worlds that differ only in their collision configuration,
// steps them in turn and compares manifold counts, contact counts and poses exactly after each
// step. Pile owns a complete world and fills it while it is being constructed; the test then pairs
// manifolds and bodies by index, so both worlds must receive their bodies in the same order.
// Members are declared so that whatever is pointed to outlives its user: the configuration goes
// after the dispatcher, and the dispatcher, broadphase and solver after the world.
struct Pile {
  std::unique_ptr<btCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit Pile(std::unique_ptr<btCollisionConfiguration> c) : config(std::move(c)) {
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, config.get());
    // The fixed seed gives both piles the same sequence of sizes and poses. A draw added below
    // shifts the ones after it, but in both worlds alike.
    std::mt19937 rng(7);
    auto any = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // The ground and three steps, then bodies of the game's shapes dropped over them.
    add(box({20, 1, 20}), 0, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    // The height grows with the centre, so each step stands on y 0: for i = 2 the box is 0.9 high
    // with its centre at 0.45 and its top at 0.9.
    for (int i = 0; i < 3; ++i)
      add(box({1.5f, 0.3f * float(i + 1), 4}), 0,
          btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(1.5f * float(i) - 1, 0.15f * float(i + 1), 0)));
    for (int i = 0; i < 36; ++i) {
      std::unique_ptr<btCollisionShape> shape;
      if (i % 3 == 0) {
        CapsuleCollider c;
        c.radius = any(0.05f, 0.15f);
        c.height = any(0.3f, 0.6f);
        shape = c.makeShape(Vec3(1.0f));
      } else if (i % 3 == 1) {
        SphereCollider c;
        c.radius = any(0.08f, 0.2f);
        shape = c.makeShape(Vec3(1.0f));
      } else {
        shape = box({any(0.1f, 0.4f), any(0.1f, 0.4f), any(0.1f, 0.4f)});
      }
      // With w fixed at 1 the length is at least 1, so normalising never divides by zero.
      btQuaternion q(any(-1, 1), any(-1, 1), any(-1, 1), 1);
      add(std::move(shape), 1, btTransform(q.normalized(), btVector3(any(-2, 2), any(0.5f, 4), any(-1, 1))));
    }
  }
  static std::unique_ptr<btCollisionShape> box(Vec3 size) {
    BoxCollider c;
    c.size = size;
    return c.makeShape(Vec3(1.0f));
  }
  void add(std::unique_ptr<btCollisionShape> shape, float mass, const btTransform& pose) {
    btVector3 inertia(0, 0, 0);
    // Mass 0 makes a static body in Bullet, which keeps zero inertia.
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape.get(), inertia);
    ci.m_startWorldTransform = pose;
    ci.m_friction = 0.6f;
    bodies.push_back(std::make_unique<btRigidBody>(ci));
    world->addRigidBody(bodies.back().get());
    // The body holds a raw pointer to its shape, so the pile keeps the shape too. Moving the
    // unique_ptr leaves the shape's address unchanged.
    shapes.push_back(std::move(shape));
  }
  ~Pile() {
    // Runs before the members are destroyed. The bodies vector goes before the world, which would
    // otherwise still list deleted bodies.
    for (auto& b : bodies) world->removeRigidBody(b.get());
  }
};

TEST(CollisionConfiguration, APileTumblesExactlyAsWithBulletsOwn) {
  Pile bullet(std::make_unique<btDefaultCollisionConfiguration>());
  Pile game(std::make_unique<CollisionConfiguration>());
  int touching = 0;
  for (int step = 1; step <= 400; ++step) {
    // Zero substeps makes Bullet take one step of exactly the given length, with no leftover time
    // and no interpolation.
    bullet.world->stepSimulation(1.0f / 100, 0, 1.0f / 100);
    game.world->stepSimulation(1.0f / 100, 0, 1.0f / 100);
    ASSERT_EQ(bullet.dispatcher->getNumManifolds(), game.dispatcher->getNumManifolds()) << "step " << step;
    for (int m = 0; m < bullet.dispatcher->getNumManifolds(); ++m) {
      ASSERT_EQ(bullet.dispatcher->getManifoldByIndexInternal(m)->getNumContacts(),
                game.dispatcher->getManifoldByIndexInternal(m)->getNumContacts())
          << "step " << step << ", manifold " << m;
      touching += bullet.dispatcher->getManifoldByIndexInternal(m)->getNumContacts() > 0;
    }
    for (size_t i = 0; i < bullet.bodies.size(); ++i) {
      const btTransform& a = bullet.bodies[i]->getWorldTransform();
      const btTransform& b = game.bodies[i]->getWorldTransform();
      ASSERT_TRUE(a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis()) << "body " << i << ", step " << step;
    }
  }
  EXPECT_GT(touching, 400) << "the bodies met the ground, the steps and each other";
  // Still a pile on the steps, not fallen through.
  for (auto& b : game.bodies) {
    // Static bodies have inverse mass 0; the ground's centre lies at -0.5 and would fail the
    // check.
    if (b->getInvMass() == 0) continue;
    EXPECT_GT(b->getWorldTransform().getOrigin().y(), 0.0f);
  }
}

}  // namespace
}  // namespace heist::test
