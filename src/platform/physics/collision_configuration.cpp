#include "platform/physics/collision_configuration.h"

#include <algorithm>
#include <new>

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include "platform/physics/shape_overlap.h"

namespace heist {

namespace {

// Bullet's convex pair algorithm that first rules out pairs too far apart to keep a contact point.
class ApartFirstAlgorithm : public btConvexConvexAlgorithm {
 public:
  ApartFirstAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                      const btCollisionObjectWrapper* b, const btConvexConvexAlgorithm::CreateFunc& bullet)
      : btConvexConvexAlgorithm(ci.m_manifold, ci, a, b, bullet.m_pdSolver, bullet.m_numPerturbationIterations,
                                bullet.m_minimumPointsPerturbationThreshold),
        ownManifold_(ci.m_manifold == nullptr) {}

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    // The first time through Bullet makes the manifold (in the order it always does); a manifold shared
    // with a compound's other children is left to Bullet.
    auto* manifold = const_cast<btPersistentManifold*>(getManifold());
    if (ownManifold_ && manifold != nullptr && info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE &&
        out->m_closestPointDistanceThreshold == 0 &&
        surelyApart(*a->getCollisionShape(), a->getWorldTransform(), *b->getCollisionShape(), b->getWorldTransform(),
                    manifold->getContactBreakingThreshold())) {
      // What Bullet does when its GJK finds them beyond that distance: no new point, the old ones refreshed.
      out->setPersistentManifold(manifold);
      out->refreshContactPoints();
      return;
    }
    btConvexConvexAlgorithm::processCollision(a, b, info, out);
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    const btConvexConvexAlgorithm::CreateFunc* bullet = nullptr;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ApartFirstAlgorithm));
      return new (mem) ApartFirstAlgorithm(ci, a, b, *bullet);
    }
  };

 private:
  bool ownManifold_;
};

// Bullet's box-box algorithm that first rules out boxes apart across a face: Bullet's test would find
// no contact there (it looks at the faces first, with the boxes' whole extents).
class ApartFirstBoxes : public btBoxBoxCollisionAlgorithm {
 public:
  using btBoxBoxCollisionAlgorithm::btBoxBoxCollisionAlgorithm;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    // The manifold Bullet made for the pair, when it is the pair's own (it is not when shared, or when
    // the pair needs no collision); the list keeps its room from call to call.
    static thread_local btManifoldArray own;
    own.resize(0);
    getAllContactManifolds(own);
    if (own.size() == 1 && boxesSurelyApart(*a->getCollisionShape(), a->getWorldTransform(), *b->getCollisionShape(),
                                            b->getWorldTransform())) {
      out->setPersistentManifold(own[0]);
      out->refreshContactPoints();
      return;
    }
    btBoxBoxCollisionAlgorithm::processCollision(a, b, info, out);
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ApartFirstBoxes));
      return new (mem) ApartFirstBoxes(nullptr, ci, a, b);
    }
  };
};

btDefaultCollisionConstructionInfo constructionInfo() {
  btDefaultCollisionConstructionInfo info;
  // The algorithm pool's blocks must hold the larger algorithm.
  info.m_customCollisionAlgorithmMaxElementSize = int(std::max(sizeof(ApartFirstAlgorithm), sizeof(ApartFirstBoxes)));
  return info;
}

bool boxAgainstRound(int a, int b) {
  auto round = [](int t) { return t == CAPSULE_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE; };
  return (a == BOX_SHAPE_PROXYTYPE && round(b)) || (b == BOX_SHAPE_PROXYTYPE && round(a));
}

}  // namespace

CollisionConfiguration::CollisionConfiguration() : btDefaultCollisionConfiguration(constructionInfo()) {
  auto* create = new ApartFirstAlgorithm::CreateFunc;
  create->bullet = static_cast<btConvexConvexAlgorithm::CreateFunc*>(m_convexConvexCreateFunc);
  apartFirst_ = create;
  boxesApartFirst_ = new ApartFirstBoxes::CreateFunc;
}

CollisionConfiguration::~CollisionConfiguration() {
  delete apartFirst_;
  delete boxesApartFirst_;
}

btCollisionAlgorithmCreateFunc* CollisionConfiguration::getCollisionAlgorithmCreateFunc(int proxyType0,
                                                                                        int proxyType1) {
  btCollisionAlgorithmCreateFunc* bullet =
      btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
  // Only where Bullet itself would use its convex pair algorithm.
  if (boxAgainstRound(proxyType0, proxyType1) && bullet == m_convexConvexCreateFunc) return apartFirst_;
  if (proxyType0 == BOX_SHAPE_PROXYTYPE && proxyType1 == BOX_SHAPE_PROXYTYPE && bullet == m_boxBoxCF)
    return boxesApartFirst_;
  return bullet;
}

}  // namespace heist
