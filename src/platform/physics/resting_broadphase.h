// The physics world's broadphase and its pair filter. The broadphase is Bullet's dynamic-tree one, doing
// exactly what Bullet's does (the same trees, the same pairs found in the same order, the same counts),
// with two savings: fixed colliders that rest are set aside, and a moved object's overlaps are filtered
// as they are found rather than each handed to the pair cache only to be turned away there.
#pragma once

#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace heist {

struct PhysicsSettings;

// Pairs only where layers may collide, at least one side moves, and neither is a trigger (triggers are
// tested exactly after the step, not by the broadphase). An object says what it is by its user index
// (physics_world_detail.h) and its layer by its second user index.
struct LayerFilter final : btOverlapFilterCallback {
  const PhysicsSettings* settings = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override { return pass(p0, p1); }
  bool pass(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1) const;
};

// Each substep Bullet hands every active object's bounds to the broadphase, fixed colliders too, and for
// one whose bounds are unchanged all that does is put it first in the current stage's list (so it never
// ages into the fixed tree; the lists serve nothing else). A resting fixed collider is instead taken off
// the lists and left where it is in the tree: the other proxies keep their order in the lists, so the
// broadphase ages, finds and orders pairs exactly as before, without the walls' work. Before Bullet is
// handed a resting proxy again (new bounds, or its removal), it goes back on its stage's list.
//
// New bounds are taken as Bullet takes them (the same tree update, the same counts that its pair pass
// reads), and the moved object's leaf is walked against both trees in Bullet's order; each overlap found
// is counted as Bullet counts it, and one the filter turns away goes no further (the pair cache would only
// have asked the same filter and done nothing).
class RestingBroadphase : public btDbvtBroadphase {
 public:
  // The filter the pair cache is given (or null: every overlap is handed to the pair cache).
  explicit RestingBroadphase(const LayerFilter* filter = nullptr);

  static bool resting(const btDbvtProxy* p) { return p->links[0] == p; }
  // A proxy of the moving tree whose tree box holds its bounds: off the lists, as if updated this stage.
  bool rest(btDbvtProxy* p);
  void wake(btDbvtProxy* p);

  void setAabb(btBroadphaseProxy* p, const btVector3& lo, const btVector3& hi, btDispatcher* d) override;
  void destroyProxy(btBroadphaseProxy* p, btDispatcher* d) override;

 private:
  void collideLeaf(const btDbvtNode* root, btDbvtProxy* proxy, bool filtered);

  const LayerFilter* filter_;
  std::vector<const btDbvtNode*> stack_;  // the walk's nodes still to visit
};

}  // namespace heist
