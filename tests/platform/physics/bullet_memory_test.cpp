// Bullet's memory comes from recycled blocks: a whole world made, stepped and freed works the same the
// second time (on blocks the first left behind), a freed block serves the next of its size, wide alignments
// and big blocks work, and a block freed twice stops the program instead of corrupting the shelves.
#include "platform/physics/bullet_memory.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

namespace heist::test {
namespace {

// A box dropped from 2 m onto a ground plane for 2 s; returns where it came to rest.
btVector3 dropABox() {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity({0, -9.81f, 0});
  btStaticPlaneShape groundShape({0, 1, 0}, 0);
  btRigidBody ground(0, nullptr, &groundShape);
  world.addRigidBody(&ground);
  btBoxShape boxShape({0.5f, 0.5f, 0.5f});
  btVector3 inertia;
  boxShape.calculateLocalInertia(1, inertia);
  auto motion = std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), {0, 2, 0}));
  auto box = std::make_unique<btRigidBody>(1, motion.get(), &boxShape, inertia);
  world.addRigidBody(box.get());
  for (int i = 0; i < 100; ++i) world.stepSimulation(0.02f, 1, 0.02f);
  btVector3 rest = box->getWorldTransform().getOrigin();
  world.removeRigidBody(box.get());
  world.removeRigidBody(&ground);
  return rest;
}

TEST(BulletMemory, AWorldMadeSteppedAndFreedTwiceBehavesTheSame) {
  ASSERT_TRUE(bulletmemory::installed());
  btVector3 first = dropABox();
  EXPECT_NEAR(first.y(), 0.5f, 0.02f);  // resting on the ground, not sunk or thrown
  btVector3 second = dropABox();
  EXPECT_EQ(first.x(), second.x());
  EXPECT_EQ(first.y(), second.y());
  EXPECT_EQ(first.z(), second.z());
}

TEST(BulletMemory, BlocksAreReusedAlignedAndBigOnesWork) {
  struct Case {
    std::size_t bytes;
    int alignment;
  };
  for (Case c : {Case{1, 16}, Case{48, 16}, Case{200, 16}, Case{100, 64}, Case{4096, 16}, Case{1 << 20, 16},
                 Case{1 << 20, 128}}) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes aligned to " << c.alignment);
    void* a = bulletmemory::allocate(c.bytes, c.alignment);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % c.alignment, 0u);
    std::memset(a, 0xab, c.bytes);  // all of it is ours to write
    void* b = bulletmemory::allocate(c.bytes, c.alignment);
    EXPECT_NE(a, b);
    std::memset(b, 0xcd, c.bytes);
    EXPECT_EQ(static_cast<unsigned char*>(a)[c.bytes - 1], 0xab);  // the two do not overlap
    bulletmemory::release(a);
    bulletmemory::release(b);
  }
  // A freed small block serves the next request of its size class.
  void* a = bulletmemory::allocate(40, 16);
  bulletmemory::release(a);
  EXPECT_EQ(bulletmemory::allocate(36, 16), a);
  bulletmemory::release(a);
  bulletmemory::release(nullptr);
  // Bullet's own allocations go through the same shelves.
  void* bullet = btAlignedAlloc(40, 16);
  btAlignedFree(bullet);
  void* ours = bulletmemory::allocate(40, 16);
  EXPECT_EQ(ours, bullet);
  bulletmemory::release(ours);
}

TEST(BulletMemoryDeathTest, ABlockFreedTwiceStopsTheProgram) {
  EXPECT_DEATH(
      {
        void* a = bulletmemory::allocate(64, 16);
        bulletmemory::release(a);
        bulletmemory::release(a);
      },
      "did not hand out|use-after-poison");
}

}  // namespace
}  // namespace heist::test
