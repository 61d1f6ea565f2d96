// The world's broadphase finds exactly Bullet's pairs: the same crowd of walls, zones and movers (sliding,
// leaping across the map, falling asleep and waking) in a world of each keeps, step after step, the same
// pairs in the same order and the same counts, whatever the pair cache's filter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_detail.h"
#include "platform/physics/resting_broadphase.h"

namespace heist::test {
namespace {

using namespace physics_detail;

// Turns pairs away by nothing but their groups: a filter other than the broadphase's own.
struct GroupsOnly : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0;
  }
};

enum class CacheFilter { Ours, Other };

struct Crowd {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btCollisionWorld> world;
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape wall{btVector3(2.0f, 1.0f, 0.25f)};
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  Crowd(std::unique_ptr<btDbvtBroadphase> bp, btOverlapFilterCallback* filter) : broadphase(std::move(bp)) {
    world = std::make_unique<btCollisionWorld>(&dispatcher, broadphase.get(), &config);
    world->getPairCache()->setOverlapFilterCallback(filter);
    world->setForceUpdateAllAabbs(false);
    // Walls and zones on a grid, in layers 0-2; then the movers.
    for (int i = 0; i < 48; ++i) {
      const bool zone = i % 5 == 0;
      add(zone ? kTrigger : kStatic, i % 3, &wall, btVector3(float(i % 8) * 3.0f, 0, float(i / 8) * 3.0f),
          btCollisionObject::CF_STATIC_OBJECT | (zone ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    }
    for (int i = 0; i < 40; ++i)
      add(kBody, i % 3, &box, btVector3(float(i % 8) * 3.0f + 1.0f, 0.5f, float(i / 8) * 4.0f), 0);
  }

  void add(int kind, int layer, btCollisionShape* shape, const btVector3& at, int flags) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(flags);
    o->setUserIndex(kind);
    o->setUserIndex2(layer);
    const bool fixed = flags & btCollisionObject::CF_STATIC_OBJECT;
    world->addCollisionObject(o.get(), fixed ? int(btBroadphaseProxy::StaticFilter) : 1,
                              fixed ? int(btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter)
                                    : int(btBroadphaseProxy::AllFilter));
    objects.push_back(std::move(o));
  }

  // What the broadphase holds: its pairs, in order, by the ids of their proxies, and its counts.
  std::string state() const {
    std::string s;
    auto& pairs = world->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
      s += std::to_string(pairs[i].m_pProxy0->getUid()) + "-" + std::to_string(pairs[i].m_pProxy1->getUid()) + " ";
    const btDbvtBroadphase& b = *broadphase;
    for (long v :
         {long(b.m_newpairs), long(b.m_updates_call), long(b.m_updates_done), long(b.m_cid), long(b.m_fixedleft),
          long(b.m_stageCurrent), long(b.m_needcleanup), long(b.m_sets[0].m_leaves), long(b.m_sets[1].m_leaves)})
      s += "|" + std::to_string(v);
    return s;
  }
};

// One step of the crowd's motion, the same in every world: movers slide, some leap far (their old and new
// boxes apart), some sleep for a while and wake where they were, one wall is knocked about, and late on
// a zone's pose is lost to a NaN.
void move(Crowd& c, int step) {
  for (size_t i = 48; i < c.objects.size(); ++i) {
    btCollisionObject& o = *c.objects[i];
    const int k = int(i) - 48;
    if (k % 7 == 3) {
      o.setActivationState((step / 20) % 2 ? ISLAND_SLEEPING : ACTIVE_TAG);
      if (!o.isActive()) continue;
    }
    btVector3 at = o.getWorldTransform().getOrigin();
    if (k % 9 == 5 && step % 13 == 0)
      at = btVector3(float((k * 7 + step) % 24), 0.5f, float((k * 5 + step * 3) % 20));
    else
      at += btVector3(0.05f * float(k % 4 + 1), 0.0f, 0.03f * float(k % 3) - 0.02f) * (step % 60 < 30 ? 1.0f : -1.0f);
    o.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.01f * float(step * (k % 3))), at));
  }
  if (step % 17 == 0)
    c.objects[9]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(float(step % 11), 0, 4)));
  if (step == 150) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.objects[10]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(nan, 0, 0)));
  }
}

class Broadphase : public ::testing::TestWithParam<CacheFilter> {};

TEST_P(Broadphase, FindsBulletsPairsInBulletsOrder) {
  PhysicsSettings settings;
  settings.layerCollisions[1] &= ~(1u << 2);
  settings.layerCollisions[2] &= ~(1u << 1);
  LayerFilter layers;
  layers.settings = &settings;
  GroupsOnly groups;
  btOverlapFilterCallback* cacheFilter =
      GetParam() == CacheFilter::Ours ? static_cast<btOverlapFilterCallback*>(&layers) : &groups;

  Crowd bullet(std::make_unique<btDbvtBroadphase>(), cacheFilter);
  Crowd ours(std::make_unique<RestingBroadphase>(&layers), cacheFilter);
  size_t mostPairs = 0;
  int mostFixed = 0;
  for (int step = 1; step <= 200; ++step) {
    move(bullet, step);
    move(ours, step);
    // Between the bounds and Bullet's pair pass, which reads the counts of overlaps found.
    bullet.world->updateAabbs();
    ours.world->updateAabbs();
    ASSERT_EQ(ours.state(), bullet.state()) << "bounds of step " << step;
    bullet.broadphase->calculateOverlappingPairs(&bullet.dispatcher);
    ours.broadphase->calculateOverlappingPairs(&ours.dispatcher);
    ASSERT_EQ(ours.state(), bullet.state()) << "pairs of step " << step;
    mostPairs = std::max<size_t>(mostPairs, size_t(bullet.world->getPairCache()->getNumOverlappingPairs()));
    mostFixed = std::max(mostFixed, bullet.broadphase->m_sets[1].m_leaves);
  }
  // The crowd does meet, and ages into Bullet's fixed tree while it sleeps.
  EXPECT_GT(mostPairs, 20u);
  EXPECT_GT(mostFixed, 0);
}

INSTANTIATE_TEST_SUITE_P(PairCacheFilter, Broadphase, ::testing::Values(CacheFilter::Ours, CacheFilter::Other),
                         [](const auto& info) { return info.param == CacheFilter::Ours ? "Ours" : "Other"; });

}  // namespace
}  // namespace heist::test
