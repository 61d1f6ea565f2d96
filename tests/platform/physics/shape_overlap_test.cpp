// The trigger pass's quick overlap answer against Bullet's own pair test, for the shapes the game
// builds (its colliders' shapes, margins included), in poses from deep inside to well apart.
#include "platform/physics/shape_overlap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include "platform/physics/collider.h"

namespace heist::test {
namespace {

struct ShapeMaker {
  std::string name;
  std::unique_ptr<btCollisionShape> (*make)(std::mt19937&);
};

float between(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

std::unique_ptr<btCollisionShape> anyBox(std::mt19937& rng) {
  BoxCollider c;
  // From a hand's box to a house's zone, now and then a thin slab.
  float big = between(rng, 0, 1) < 0.3f ? 6.0f : 0.6f;
  c.size = {between(rng, 0.05f, big), between(rng, 0.02f, big), between(rng, 0.05f, big)};
  return c.makeShape(Vec3(1.0f));
}
std::unique_ptr<btCollisionShape> anySphere(std::mt19937& rng) {
  SphereCollider c;
  c.radius = between(rng, 0.05f, 1.5f);
  return c.makeShape(Vec3(1.0f));
}
std::unique_ptr<btCollisionShape> anyCapsule(std::mt19937& rng) {
  CapsuleCollider c;
  c.radius = between(rng, 0.04f, 0.3f);
  c.height = between(rng, 0.1f, 1.2f);
  c.direction = CapsuleAxis(std::uniform_int_distribution<int>(0, 2)(rng));
  return c.makeShape(Vec3(1.0f));
}

btQuaternion anyRotation(std::mt19937& rng, bool square) {
  if (square) return btQuaternion(0, 0, 0, 1);
  btQuaternion q(between(rng, -1, 1), between(rng, -1, 1), between(rng, -1, 1), between(rng, -1, 1));
  return q.length2() < 1e-4f ? btQuaternion(0, 0, 0, 1) : q.normalized();
}

btVector3 anyDirection(std::mt19937& rng) {
  btVector3 d(between(rng, -1, 1), between(rng, -1, 1), between(rng, -1, 1));
  return d.length2() < 1e-4f ? btVector3(1, 0, 0) : d.normalized();
}

float extent(const btCollisionShape& s) {
  btVector3 lo, hi;
  s.getAabb(btTransform::getIdentity(), lo, hi);
  return (hi - lo).length() * 0.5f;
}

struct Touching : btCollisionWorld::ContactResultCallback {
  bool any = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() < 0) any = true;
    return 0;
  }
};

class QuickOverlap : public ::testing::TestWithParam<std::pair<ShapeMaker, ShapeMaker>> {};

TEST_P(QuickOverlap, AgreesWithBulletWheneverItAnswers) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::mt19937 rng(12345);
  const auto& [makerA, makerB] = GetParam();
  int answered = 0, deepAnswered = 0, deep = 0, overlapping = 0;
  const int kPairs = 3000;
  for (int i = 0; i < kPairs; ++i) {
    auto shapeA = makerA.make(rng), shapeB = makerB.make(rng);
    // Every third pair square to the axes (resting loot, the game's zones), where edges lie parallel.
    bool square = i % 3 == 0;
    btCollisionObject a, b;
    a.setCollisionShape(shapeA.get());
    b.setCollisionShape(shapeB.get());
    // Far from the origin, as houses are.
    const btVector3 home(120, 3, -80);
    a.setWorldTransform(btTransform(anyRotation(rng, square), home));
    Touching bullet;
    auto touchingAt = [&](const btVector3& at) {
      b.setWorldTransform(btTransform(b.getWorldTransform().getRotation(), at));
      bullet.any = false;
      world.contactPairTest(&a, &b, bullet);
      return bullet.any;
    };
    b.setWorldTransform(btTransform(anyRotation(rng, square), home));
    const btVector3 dir = anyDirection(rng);
    const float reach = extent(*shapeA) + extent(*shapeB);
    if (i % 2 == 0) {
      // Anywhere from deep inside to well apart.
      touchingAt(home + dir * between(rng, 0, 1.2f) * reach);
    } else {
      // Within a few millimetres of where Bullet sees them begin to touch along the direction.
      float in = 0, out = reach * 1.01f;
      for (int k = 0; k < 30; ++k) {
        float mid = (in + out) / 2;
        (touchingAt(home + dir * mid) ? in : out) = mid;
      }
      touchingAt(home + dir * (in + between(rng, -0.005f, 0.005f)));
    }
    Overlap quick = quickOverlap(*shapeA, a.getWorldTransform(), *shapeB, b.getWorldTransform());
    Overlap swapped = quickOverlap(*shapeB, b.getWorldTransform(), *shapeA, a.getWorldTransform());
    btVector3 centreB = a.getWorldTransform().invXform(b.getWorldTransform().getOrigin());
    btVector3 lo, hi;
    shapeA->getAabb(btTransform::getIdentity(), lo, hi);
    bool centreInside = centreB.x() > lo.x() * 0.5f && centreB.x() < hi.x() * 0.5f && centreB.y() > lo.y() * 0.5f &&
                        centreB.y() < hi.y() * 0.5f && centreB.z() > lo.z() * 0.5f && centreB.z() < hi.z() * 0.5f;
    overlapping += bullet.any;
    if (quick != Overlap::Unsure) {
      ++answered;
      ASSERT_EQ(quick == Overlap::Yes, bullet.any) << "pair " << i << ": Bullet says " << bullet.any;
    }
    if (swapped != Overlap::Unsure) {
      ASSERT_EQ(swapped == Overlap::Yes, bullet.any) << "pair " << i << " swapped";
    }
    if (centreInside) {
      ++deep;
      if (quick == Overlap::Yes) ++deepAnswered;
    }
  }
  // The poses give both answers plenty of times (a fixture that never overlaps would prove nothing).
  EXPECT_GT(overlapping, kPairs / 5);
  EXPECT_LT(overlapping, kPairs * 4 / 5);
  // Pairs that do not nearly touch are answered, and one deep inside the other always.
  EXPECT_GT(answered, kPairs * 3 / 4);
  EXPECT_EQ(deepAnswered, deep);
}

const ShapeMaker kBox{"Box", anyBox}, kSphere{"Sphere", anySphere}, kCapsule{"Capsule", anyCapsule};

INSTANTIATE_TEST_SUITE_P(ShapePairs, QuickOverlap,
                         ::testing::Values(std::pair{kBox, kBox}, std::pair{kBox, kSphere}, std::pair{kBox, kCapsule},
                                           std::pair{kSphere, kSphere}, std::pair{kSphere, kCapsule},
                                           std::pair{kCapsule, kCapsule}),
                         [](const auto& info) { return info.param.first.name + info.param.second.name; });

// The answers as first written: the six faces one by one, then the rounds of closest points. The
// trigger pass now looks at the first round before the faces, and the faces are worked out together;
// the answers must be these, case for case (the game's play depends on them).
namespace faces_first {

struct V {
  double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Rounded {
  V centre, axis[3];
  double half[3] = {0, 0, 0}, margin = 0;
  V closest(V p) const {
    V d = p - centre, out = centre;
    for (int i = 0; i < 3; ++i) out = out + axis[i] * std::clamp(dot(d, axis[i]), -half[i], half[i]);
    return out;
  }
  double reach(V dir) const {
    return std::abs(dot(axis[0], dir)) * half[0] + std::abs(dot(axis[1], dir)) * half[1] +
           std::abs(dot(axis[2], dir)) * half[2] + margin;
  }
};

Rounded rounded(const btCollisionShape& s, const btTransform& pose) {
  Rounded out;
  const btMatrix3x3& basis = pose.getBasis();
  out.centre = {pose.getOrigin().x(), pose.getOrigin().y(), pose.getOrigin().z()};
  for (int i = 0; i < 3; ++i) out.axis[i] = {basis[0][i], basis[1][i], basis[2][i]};
  if (s.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithoutMargin();
    for (int i = 0; i < 3; ++i) out.half[i] = h[i];
    out.margin = s.getMargin();
  } else if (s.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    out.margin = static_cast<const btSphereShape&>(s).getRadius();
  } else {
    const auto& capsule = static_cast<const btCapsuleShape&>(s);
    out.half[capsule.getUpAxis()] = capsule.getHalfHeight();
    out.margin = capsule.getRadius();
  }
  return out;
}

double gap(const Rounded& a, const Rounded& b, V dir) {
  return std::abs(dot(b.centre - a.centre, dir)) - a.reach(dir) - b.reach(dir);
}

Overlap quickOverlap(const btCollisionShape& shapeA, const btTransform& poseA, const btCollisionShape& shapeB,
                     const btTransform& poseB) {
  const Rounded a = rounded(shapeA, poseA), b = rounded(shapeB, poseB);
  const double margins = a.margin + b.margin;
  for (const Rounded* s : {&a, &b})
    for (const V& axis : s->axis)
      if (gap(a, b, axis) > 1e-3) return Overlap::No;
  V q = b.centre;
  for (int round = 0; round < 12; ++round) {
    V p = a.closest(q);
    q = b.closest(p);
    V between = q - p;
    double d = std::sqrt(dot(between, between));
    if (d < margins - 1e-3) return Overlap::Yes;
    if (d > 0 && gap(a, b, between * (1 / d)) > 1e-3) return Overlap::No;
  }
  return Overlap::Unsure;
}

bool surelyApart(const btCollisionShape& shapeA, const btTransform& poseA, const btCollisionShape& shapeB,
                 const btTransform& poseB, double distance) {
  const Rounded a = rounded(shapeA, poseA), b = rounded(shapeB, poseB);
  const double enough = distance + 1e-3;
  for (const Rounded* s : {&a, &b})
    for (const V& axis : s->axis)
      if (gap(a, b, axis) > enough) return true;
  V q = b.centre;
  for (int round = 0; round < 4; ++round) {
    V p = a.closest(q);
    q = b.closest(p);
    V between = q - p;
    double d = std::sqrt(dot(between, between));
    if (d <= a.margin + b.margin + enough) return false;
    if (gap(a, b, between * (1 / d)) > enough) return true;
  }
  return false;
}

bool boxesSurelyApart(const btCollisionShape& shapeA, const btTransform& poseA, const btCollisionShape& shapeB,
                      const btTransform& poseB) {
  if (shapeA.getShapeType() != BOX_SHAPE_PROXYTYPE || shapeB.getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  Rounded a = rounded(shapeA, poseA), b = rounded(shapeB, poseB);
  for (Rounded* s : {&a, &b}) {
    for (double& h : s->half) h += s->margin;
    s->margin = 0;
  }
  for (const Rounded* s : {&a, &b})
    for (const V& axis : s->axis)
      if (gap(a, b, axis) > 1e-3) return true;
  return false;
}

}  // namespace faces_first

TEST_P(QuickOverlap, AnswersAsWhenFirstWritten) {
  std::mt19937 rng(777);
  const auto& [makerA, makerB] = GetParam();
  int answers[3] = {0, 0, 0}, apartAnswers[2] = {0, 0};
  for (int i = 0; i < 4000; ++i) {
    auto shapeA = makerA.make(rng), shapeB = makerB.make(rng);
    const btVector3 home = i % 4 == 0 ? btVector3(0, 0, 0) : btVector3(between(rng, -900, 900), 3, -80);
    btTransform poseA(anyRotation(rng, i % 3 == 0), home);
    btTransform poseB(anyRotation(rng, i % 5 == 0), home);
    // From deep inside to well apart, and within a hair of the bands' edges, where rounding decides.
    const float reach = extent(*shapeA) + extent(*shapeB);
    const float far = i % 2 == 0 ? between(rng, 0, 1.2f) : between(rng, 0.2f, 1.0f);
    poseB.setOrigin(home + anyDirection(rng) * far * reach);
    // Now and then poses that are not rotations, and shapes far larger than the game's: the old
    // order's answer still holds.
    if (i % 50 == 7) poseA.setBasis(poseA.getBasis().scaled(btVector3(1.5f, 0.7f, 1.0f)));
    if (i % 50 == 9) poseB.setOrigin(poseB.getOrigin() * 2e6f);
    for (const auto& [s, t, ps, pt] : {std::tuple{shapeA.get(), shapeB.get(), &poseA, &poseB},
                                       std::tuple{shapeB.get(), shapeA.get(), &poseB, &poseA}}) {
      const Overlap want = faces_first::quickOverlap(*s, *ps, *t, *pt);
      ASSERT_EQ(quickOverlap(*s, *ps, *t, *pt), want) << "pair " << i;
      ++answers[int(want)];
      // The collision configuration's questions too, at no distance, a contact's and a far one.
      for (double distance : {0.0, 0.02, 0.3}) {
        const bool apart = faces_first::surelyApart(*s, *ps, *t, *pt, distance);
        ASSERT_EQ(surelyApart(*s, *ps, *t, *pt, distance), apart) << "pair " << i << " at " << distance;
        ++apartAnswers[apart];
      }
      ASSERT_EQ(boxesSurelyApart(*s, *ps, *t, *pt), faces_first::boxesSurelyApart(*s, *ps, *t, *pt)) << "pair " << i;
    }
  }
  // Both answers plenty of times, and some left to Bullet.
  EXPECT_GT(answers[int(Overlap::No)], 800);
  EXPECT_GT(answers[int(Overlap::Yes)], 800);
  EXPECT_GT(apartAnswers[false], 3000);
  EXPECT_GT(apartAnswers[true], 3000);
}

TEST(QuickOverlap, LeavesOtherShapesToBullet) {
  btCylinderShape cylinder(btVector3(1, 1, 1));
  btSphereShape sphere(0.5f);
  btTransform here = btTransform::getIdentity();
  EXPECT_EQ(quickOverlap(cylinder, here, sphere, here), Overlap::Unsure);
  EXPECT_EQ(quickOverlap(sphere, here, cylinder, here), Overlap::Unsure);
}

}  // namespace
}  // namespace heist::test
