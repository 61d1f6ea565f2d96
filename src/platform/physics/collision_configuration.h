// The collision configuration of the game's physics worlds: Bullet's default one, except that a capsule
// or a sphere against a box (a limb on the ground, on a wall, on a loot item, on the robber's own hips)
// first asks whether the two are surely farther apart than the distance at which their contact would
// keep a point, and two boxes whether they are apart across a face. Most such pairs are (the broadphase
// pairs shapes a few centimetres apart); for them Bullet's own test would find no point, and only the
// manifold's points are refreshed, exactly as Bullet does then. Pairs that may be nearer go to Bullet's
// own algorithm: contacts are Bullet's, bit for bit.
#pragma once

#include <btBulletCollisionCommon.h>

namespace heist {

class CollisionConfiguration : public btDefaultCollisionConfiguration {
 public:
  CollisionConfiguration();
  ~CollisionConfiguration() override;
  btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) override;

 private:
  btCollisionAlgorithmCreateFunc* apartFirst_;
  btCollisionAlgorithmCreateFunc* boxesApartFirst_;
};

}  // namespace heist
