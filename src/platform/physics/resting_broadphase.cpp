#include "platform/physics/resting_broadphase.h"

#include <btBulletDynamicsCommon.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_detail.h"

namespace heist {

using namespace physics_detail;

bool LayerFilter::pass(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1) const {
  auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  int ka = a->getUserIndex(), kb = b->getUserIndex();
  if (ka == kTrigger || kb == kTrigger) return false;
  if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
  // An object that is not the game's (Bullet's own user index, -1, or kForeign) has no layer: Bullet's
  // groups and masks decide.
  const bool ours = (ka == kBody || ka == kStatic) && (kb == kBody || kb == kStatic);
  if (!ours)
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  return (settings->layerCollisions[a->getUserIndex2()] >> b->getUserIndex2()) & 1u;
}

namespace {

// Bullet's test of two tree boxes (each bound of one no further than the other's opposite bound), all six
// comparisons at once where the machine has the instructions: an ordered compare is false for a NaN,
// as each of Bullet's is.
inline bool boxesMeet(const btDbvtVolume& a, const btDbvtVolume& b) {
#if defined(__SSE2__)
  const __m128 lo = _mm_cmple_ps(_mm_loadu_ps(a.Mins().m_floats), _mm_loadu_ps(b.Maxs().m_floats));
  const __m128 hi = _mm_cmpge_ps(_mm_loadu_ps(a.Maxs().m_floats), _mm_loadu_ps(b.Mins().m_floats));
  return (_mm_movemask_ps(_mm_and_ps(lo, hi)) & 7) == 7;
#else
  return Intersect(a, b);
#endif
}

// The stage lists, linked as Bullet links them: a proxy joins at the head.
void listAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

void listRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0])
    item->links[0]->links[1] = item->links[1];
  else
    list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

}  // namespace

RestingBroadphase::RestingBroadphase(const LayerFilter* filter) : filter_(filter) {
  stack_.resize(128);  // deeper than any tree of a scene's colliders, and doubled if ever not
}

bool RestingBroadphase::rest(btDbvtProxy* p) {
  if (p->stage >= STAGECOUNT || p->leaf == nullptr) return false;
  const btDbvtVolume bounds = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
  if (!Intersect(p->leaf->volume, bounds) || !p->leaf->volume.Contain(bounds)) return false;
  ++m_updates_call;
  btDbvtProxy*& list = m_stageRoots[p->stage];
  if (p->links[0])
    p->links[0]->links[1] = p->links[1];
  else
    list = p->links[1];
  if (p->links[1]) p->links[1]->links[0] = p->links[0];
  p->links[0] = p->links[1] = p;
  p->stage = m_stageCurrent;
  return true;
}

void RestingBroadphase::wake(btDbvtProxy* p) {
  if (!resting(p)) return;
  listAppend(p, m_stageRoots[p->stage]);
}

void RestingBroadphase::destroyProxy(btBroadphaseProxy* p, btDispatcher* d) {
  wake(static_cast<btDbvtProxy*>(p));
  btDbvtBroadphase::destroyProxy(p, d);
}

// Bullet's own steps, one for one: the proxy leaves the fixed tree if it was there, or its leaf is
// updated in the moving tree (grown by the margin when its new bounds have left the old box, or moved
// outright when the two no longer meet); it goes first in the current stage's list; and if the tree
// changed, its leaf is walked against the fixed tree and then the moving one.
void RestingBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher*) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  wake(proxy);
  ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool docollide = false;
  if (proxy->stage == STAGECOUNT) {
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    docollide = true;
  } else {
    ++m_updates_call;
    if (Intersect(proxy->leaf->volume, aabb)) {
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      if (delta[0] < 0) velocity[0] = -velocity[0];
      if (delta[1] < 0) velocity[1] = -velocity[1];
      if (delta[2] < 0) velocity[2] = -velocity[2];
      if (m_sets[0].update(proxy->leaf, aabb, velocity, gDbvtMargin)) {
        ++m_updates_done;
        docollide = true;
      }
    } else {
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      docollide = true;
    }
  }
  listRemove(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  proxy->stage = m_stageCurrent;
  listAppend(proxy, m_stageRoots[m_stageCurrent]);
  if (docollide) {
    m_needcleanup = true;
    if (!m_deferedcollide) {
      // The filter is ours to ask only while it is the one the pair cache asks.
      const bool filtered = filter_ && m_paircache->getOverlapFilterCallback() == filter_;
      collideLeaf(m_sets[1].m_root, proxy, filtered);
      collideLeaf(m_sets[0].m_root, proxy, filtered);
    }
  }
}

// Bullet's walk of a tree against one leaf: from the root, a node whose box meets the leaf's has its two
// children visited, the second first; each other leaf met is an overlap, counted, and a pair if the
// filter lets it be one (the pair cache adds it, or finds it already there).
void RestingBroadphase::collideLeaf(const btDbvtNode* root, btDbvtProxy* proxy, bool filtered) {
  const btDbvtNode* leaf = proxy->leaf;
  if (root == nullptr || leaf == nullptr) return;
  const btDbvtVolume& volume = leaf->volume;
  const btDbvtNode** stack = stack_.data();
  size_t room = stack_.size();
  size_t depth = 0;
  const btDbvtNode* node = root;
  for (;;) {
    if (node != leaf && boxesMeet(node->volume, volume)) {
      if (node->isinternal()) {
        // The first child waits; the second is the very next visited.
        if (depth == room) {
          stack_.resize(room * 2);
          stack = stack_.data();
          room = stack_.size();
        }
        stack[depth++] = node->childs[0];
        node = node->childs[1];
        continue;
      }
      auto* other = static_cast<btDbvtProxy*>(node->data);
      if (!filtered || filter_->pass(other, proxy)) m_paircache->addOverlappingPair(other, proxy);
      ++m_newpairs;
    }
    if (depth == 0) return;
    node = stack[--depth];
  }
}

}  // namespace heist
