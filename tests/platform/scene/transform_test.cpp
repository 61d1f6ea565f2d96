// World poses read through a hierarchy stay right whatever was written since they were last read: every
// way of moving an object (or one above it) is followed by what its descendants report.
#include <functional>

#include "scene_fixture.h"

namespace heist::test {
namespace {

class Transforms : public SceneFixture {};

// The world matrix worked out from the local values alone, walking up the parents.
Mat4 fromScratch(const GameObject& o) {
  Mat4 m(1.0f);
  for (const GameObject* at = &o; at; at = at->parent())
    m = glm::translate(Mat4(1.0f), at->localPosition()) * glm::mat4_cast(at->localRotation()) *
        glm::scale(Mat4(1.0f), at->localScale()) * m;
  return m;
}

// The world rotation from the local ones (scale plays no part in it, skewed or not).
Quat rotationFromScratch(const GameObject& o) {
  Quat q = kIdentity;
  for (const GameObject* at = &o; at; at = at->parent()) q = at->localRotation() * q;
  return q;
}

void expectNear(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_LT(glm::length(a - b), 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x
                                       << ", " << b.y << ", " << b.z << ")";
}

TEST_F(Transforms, DescendantsFollowEveryKindOfWrite) {
  struct Case {
    const char* name;
    std::function<void(GameObject& top, GameObject& middle, GameObject& leaf, GameObject& other)> write;
  };
  const Quat turn = glm::angleAxis(0.7f, glm::normalize(Vec3(0.2f, 1.0f, -0.3f)));
  const Case cases[] = {
      {"top's local position", [](auto& top, auto&, auto&, auto&) { top.setLocalPosition(Vec3(4, -1, 2)); }},
      {"top's local rotation", [&](auto& top, auto&, auto&, auto&) { top.setLocalRotation(turn); }},
      {"top's local scale", [](auto& top, auto&, auto&, auto&) { top.setLocalScale(Vec3(2, 0.5f, 3)); }},
      {"middle's world position", [](auto&, auto& middle, auto&, auto&) { middle.setPosition(Vec3(-3, 7, 1)); }},
      {"middle's world pose",
       [&](auto&, auto& middle, auto&, auto&) { middle.setPositionAndRotation(Vec3(1, 1, 1), turn); }},
      {"middle moved by physics",
       [&](auto&, auto& middle, auto&, auto&) { middle.setWorldPoseFromPhysics(Vec3(0, 5, -2), turn); }},
      {"leaf moved under another, keeping its local pose",
       [](auto&, auto&, auto& leaf, auto& other) { leaf.setParent(&other, false); }},
      {"middle moved under another, keeping its world pose",
       [](auto&, auto& middle, auto&, auto& other) { middle.setParent(&other, true); }},
      {"top put under another", [](auto& top, auto&, auto&, auto& other) { top.setParent(&other, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene& s = empty();
    GameObject& top = s.create("Top");
    GameObject& middle = s.create("Middle", &top);
    GameObject& leaf = s.create("Leaf", &middle);
    GameObject& other = s.create("Other");
    top.setLocalPosition(Vec3(1, 2, 3));
    top.setLocalRotation(glm::angleAxis(0.3f, Vec3(0, 1, 0)));
    middle.setLocalPosition(Vec3(0, 1, 0));
    middle.setLocalScale(Vec3(1.5f));
    leaf.setLocalPosition(Vec3(0.5f, 0, -1));
    leaf.setLocalRotation(glm::angleAxis(-0.4f, Vec3(1, 0, 0)));
    other.setLocalPosition(Vec3(-6, 0, 9));
    other.setLocalRotation(glm::angleAxis(1.1f, Vec3(0, 0, 1)));
    // Read everything first, so whatever is kept from these reads must be let go by the write.
    for (GameObject* o : {&top, &middle, &leaf, &other}) {
      (void)o->position();
      (void)o->rotation();
      (void)o->inverseTransformPoint(Vec3(1, 1, 1));
    }
    c.write(top, middle, leaf, other);
    for (GameObject* o : {&top, &middle, &leaf}) {
      SCOPED_TRACE(o->name());
      const Mat4 m = fromScratch(*o);
      expectNear(o->position(), Vec3(m[3]), "position");
      expectNear(o->transformPoint(Vec3(1, 2, 3)), Vec3(m * Vec4(1, 2, 3, 1)), "a point of it");
      expectNear(o->inverseTransformPoint(Vec3(m * Vec4(1, 2, 3, 1))), Vec3(1, 2, 3), "back again");
      expectNear(o->up(), rotationFromScratch(*o) * Vec3(0, 1, 0), "up");
      expectNear(o->forward(), rotationFromScratch(*o) * Vec3(0, 0, 1), "forward");
    }
  }
}

TEST_F(Transforms, ACopyAndAReusedObjectStartFromTheirOwnPose) {
  Scene& s = empty();
  GameObject& original = s.create("Original");
  GameObject& child = s.create("Child", &original);
  original.setLocalPosition(Vec3(5, 0, 0));
  child.setLocalPosition(Vec3(0, 2, 0));
  expectNear(child.position(), Vec3(5, 2, 0), "original's child");
  GameObject& copy = s.instantiate(original, Vec3(-5, 0, 0), kIdentity);
  expectNear(copy.findChild("Child")->position(), Vec3(-5, 2, 0), "copy's child");
  // An object destroyed after its pose was read, and made new again: it stands where a new object does.
  GameObject& gone = s.create("Gone");
  gone.setLocalPosition(Vec3(9, 9, 9));
  (void)gone.position();
  s.destroy(gone);
  s.flushDestroyed();
  GameObject& fresh = s.create("Fresh", &original);
  expectNear(fresh.position(), Vec3(5, 0, 0), "a new object under the original");
  // The same for one under a parent, whose world position is kept as well.
  GameObject& below = s.create("Below", &child);
  below.setLocalPosition(Vec3(1, 1, 1));
  expectNear(below.position(), Vec3(6, 3, 1), "under the child");
  s.destroy(below);
  s.flushDestroyed();
  expectNear(s.create("Again", &child).position(), Vec3(5, 2, 0), "a new object under the child");
}

}  // namespace
}  // namespace heist::test
