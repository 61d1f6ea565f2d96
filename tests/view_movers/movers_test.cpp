// The menu scaler, money items and the pointer arrow, stepped in a headless scene.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/scene/scene.h"
#include "platform/time/game_time.h"
#include "support/world_test.h"
#include "view/arrowfollower.h"
#include "view/moneygoing.h"
#include "view/scaler.h"

namespace heist::test {
namespace {

// Wide enough for float rounding over a few steps. Tests that need a landing to be exact use
// EXPECT_EQ instead.
constexpr float kEps = 1e-5f;

// Fixture for all the mover tests. Components are added to objects in one empty scene, and the
// tests advance them only through step(), so every expected value below is a per-step amount times
// a count of steps.
class Movers : public WorldTest {
 protected:
  Movers() { scene = &empty("movers"); }
  // Starts run before the physics hooks on each pass, so a component added between two calls has
  // its start run before its first physics step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      scene->runStarts();
      scene->runPhysicsStepHooks();
    }
  }
  // Builds a menu hidden at scale zero. The full size is given as one vector but stored in three
  // separate floats, and speed is the length of scale gained or lost per step, not a rate per
  // axis.
  scaler& menu(Vec3 full, float speed) {
    GameObject& o = scene->create("menu");
    o.setLocalScale(Vec3(0.0f));
    auto& s = o.add<scaler>();
    s.scalerazmerX = full.x;
    s.scalerazmerY = full.y;
    s.scalerazmerZ = full.z;
    s.speed = speed;
    return s;
  }
  Scene* scene = nullptr;
};

void expectVec(const Vec3& a, const Vec3& b, float tol = kEps) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// --- scaler ---

TEST_F(Movers, ScalerGrowsBySpeedAlongTheLineAndLandsOnTheFullSize) {
  scaler& s = menu({3, 4, 0}, 1.0f);  // length 5
  s.On();
  step();
  expectVec(s.object().localScale(), {0.6f, 0.8f, 0});
  // Four steps in all: 4 * (0.6, 0.8) = (2.4, 3.2), still one unit short of the full length 5.
  step(3);
  expectVec(s.object().localScale(), {2.4f, 3.2f, 0});
  step();
  // The fifth step must land on the target itself, not on a sum of five rounded steps, so there is
  // no tolerance. The step after it checks that the scale doesn't overshoot or drift.
  EXPECT_EQ(s.object().localScale(), Vec3(3, 4, 0));  // exactly
  step();
  EXPECT_EQ(s.object().localScale(), Vec3(3, 4, 0));
}

TEST_F(Movers, ScalerOffMidwayReversesFromTheNextStep) {
  scaler& s = menu({3, 4, 0}, 1.0f);
  s.On();
  step(2);
  expectVec(s.object().localScale(), {1.2f, 1.6f, 0});
  s.Off();
  EXPECT_FALSE(s.go);
  expectVec(s.object().localScale(), {1.2f, 1.6f, 0});  // nothing until the step
  step();
  expectVec(s.object().localScale(), {0.6f, 0.8f, 0});
  s.On();  // and back again, any number of times
  step();
  expectVec(s.object().localScale(), {1.2f, 1.6f, 0});
  s.Off();
  // The scale is (1.2, 1.6, 0), length 2, so two steps of 1 bring it to exactly zero.
  step(2);
  EXPECT_EQ(s.object().localScale(), Vec3(0.0f));
  EXPECT_TRUE(s.object().activeSelf());  // hidden by its scale, never made inactive
}

TEST_F(Movers, ScalerSpeedBeyondTheFullSizeTakesOneStepEachWay) {
  // 5 equals the length of the full size and is the boundary; 50 is ten times past it and must be
  // clamped in both directions.
  for (float speed : {5.0f, 50.0f}) {
    scaler& s = menu({3, 4, 0}, speed);
    s.On();
    step();
    EXPECT_EQ(s.object().localScale(), Vec3(3, 4, 0)) << speed;
    s.Off();
    step();
    EXPECT_EQ(s.object().localScale(), Vec3(0.0f)) << speed;
  }
}

// One row of the On/Off table for the companion object: the scaler's settings, the companion's
// state beforehand, and its state expected after each call.
struct CompanionCase {
  const char* name;
  bool needtoalpha;
  bool hasCompanion;
  bool startsActive;
  bool activeAfterOn, activeAfterOff;
};

class Companion : public Movers, public ::testing::WithParamInterface<CompanionCase> {};

// No step is taken, so both go and the companion's active state have to change inside On() and
// Off() themselves.
TEST_P(Companion, ShownAndHiddenOnlyWhenAsked) {
  const CompanionCase& c = GetParam();
  scaler& s = menu({1, 1, 1}, 0.1f);
  GameObject& other = scene->create("fade");
  other.setActive(c.startsActive);
  s.needtoalpha = c.needtoalpha;
  if (c.hasCompanion) s.aplpaobject = &other;
  s.On();
  EXPECT_TRUE(s.go);
  EXPECT_EQ(other.activeSelf(), c.activeAfterOn);
  s.Off();
  EXPECT_FALSE(s.go);
  EXPECT_EQ(other.activeSelf(), c.activeAfterOff);
}

// NoCompanion asks for a companion but leaves the pointer null: On() and Off() must cope with
// that, and the unrelated object stays active. The NeverTouched pair starts from both states,
// since one alone could pass by coincidence.
INSTANTIATE_TEST_SUITE_P(Cases, Companion,
                         ::testing::Values(CompanionCase{"Shown", true, true, false, true, false},
                                           CompanionCase{"NeverTouchedInactive", false, true, false, false, false},
                                           CompanionCase{"NeverTouchedActive", false, true, true, true, true},
                                           CompanionCase{"NoCompanion", true, false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// At the default speed of 1 the object goes 1, 2, 2.5. The third step is cut to the remaining 0.5,
// and only the fourth clears needtogo.
TEST_F(Movers, SlideWithoutAParentEndsTheStepAfterArriving) {
  scaler& s = menu({1, 1, 1}, 1.0f);
  s.SetNewPoint({2.5f, 0, 0});
  step(2);
  expectVec(s.object().localPosition(), {2, 0, 0});
  EXPECT_TRUE(s.needtogo);
  step();
  EXPECT_EQ(s.object().localPosition(), Vec3(2.5f, 0, 0));
  EXPECT_TRUE(s.needtogo);  // arrival is seen at the next step
  step();
  EXPECT_FALSE(s.needtogo);
}

TEST_F(Movers, SetNewPointRedirectsTheSlideFromTheNextStep) {
  scaler& s = menu({1, 1, 1}, 1.0f);
  s.SetNewPoint({10, 0, 0});
  step(2);
  // The object is at (2, 0, 0) by now, one unit from the new point, so a single step arrives. A
  // slide restarted from the origin would not.
  s.SetNewPoint({2, 1, 0});
  step();
  expectVec(s.object().localPosition(), {2, 1, 0});
  EXPECT_EQ(s.wheregoto, Vec3(2, 1, 0));
}

// The target is a local position, yet reaching it doesn't clear needtogo here: the local position
// is (1, 0, 0) while the world position is (1, 5, 0). The slide therefore keeps running and pulls
// the object back whenever it is displaced.
TEST_F(Movers, SlideUnderAMovedParentNeverEndsAndHoldsTheObject) {
  GameObject& parent = scene->create("canvas");
  parent.setPosition({0, 5, 0});
  scaler& s = menu({1, 1, 1}, 1.0f);
  s.object().setParent(&parent, false);
  s.SetNewPoint({1, 0, 0});
  step(100);
  EXPECT_TRUE(s.needtogo);
  EXPECT_EQ(s.object().localPosition(), Vec3(1, 0, 0));
  // Moved away by hand, it is brought back at speedtotransform per step.
  s.object().setLocalPosition({4, 0, 0});
  step();
  expectVec(s.object().localPosition(), {3, 0, 0});
}

// Pins the reflected names and their order, odd spellings included, so renaming or reordering a
// field in scaler fails here.
TEST_F(Movers, ScalerFieldsAreDeclaredInOrder) {
  std::vector<std::string> names;
  for (const FieldInfo* f : scaler::staticType().allFields()) names.push_back(f->name);
  EXPECT_EQ(names, (std::vector<std::string>{"go", "scalerazmerX", "scalerazmerY", "scalerazmerZ", "speed", "wheregoto",
                                             "needtogo", "speedtotransform", "needtoalpha", "aplpaobject"}));
  // The slide tests never set this speed and depend on the default being 1.
  EXPECT_EQ(scaler().speedtotransform, 1.0f);
}

// --- moneygoing ---

GameObject& money(Scene& scene, GameObject* target, float scale) {
  GameObject& m = scene.create("money");
  m.setLocalScale(Vec3(scale));
  m.add<moneygoing>().moneyobjcam = target;
  return m;
}

// Each step moves the money 0.05 towards the target and multiplies its scale by 0.95. It goes once
// the scale is below 0.05: 0.95^58 is about 0.0510 and 0.95^59 about 0.0485.
TEST_F(Movers, MoneyOfScaleOneIsRemovedInItsFiftyNinthStep) {
  GameObject& target = scene->create("cam");
  target.setPosition({100, 0, 0});
  GameObject& m = money(*scene, &target, 1.0f);
  // Once the scene flushes destroyed objects, m may no longer be used; the Ref can still be asked
  // whether its object lives.
  Ref<GameObject> ref = &m;
  for (int i = 1; i <= 58; ++i) {
    step();
    ASSERT_FALSE(m.destroyed()) << "step " << i;
  }
  // The looser tolerance allows for rounding summed over 58 additions.
  expectVec(m.position(), {58 * 0.05f, 0, 0}, 1e-4f);
  step();
  EXPECT_TRUE(m.destroyed());
  // The removing step still moves and shrinks the money first: 59 * 0.05 = 2.95.
  EXPECT_NEAR(m.position().x, 2.95f, 1e-4f);
  EXPECT_NEAR(m.localScale().x, std::pow(0.95f, 59), 1e-6f);
  scene->flushDestroyed();
  EXPECT_FALSE(ref.live());
}

TEST_F(Movers, MoneyLandsOnANearTargetAndStaysThere) {
  GameObject& target = scene->create("cam");
  target.setPosition({0.03f, 0.04f, 0});  // 0.05 away
  GameObject& m = money(*scene, &target, 1.0f);
  step();
  EXPECT_EQ(m.position(), target.position());
  step();
  EXPECT_EQ(m.position(), target.position());
}

// The scale is tested after shrinking, so 0.0526 goes at once: 0.0526 * 0.95 = 0.04997. Target and
// money share a position here, so shrinking doesn't depend on having any distance to travel.
TEST_F(Movers, MoneyAlreadySmallIsRemovedInItsFirstStep) {
  GameObject& target = scene->create("cam");
  for (float scale : {0.05f, 0.01f, 0.0526f}) {  // 0.0526 * 0.95 < 0.05
    GameObject& m = money(*scene, &target, scale);
    step();
    EXPECT_TRUE(m.destroyed()) << scale;
  }
}

// With a null target the shrinking stops as well as the movement; otherwise the money would be
// gone by step 59.
TEST_F(Movers, MoneyWithoutATargetDoesNothing) {
  GameObject& m = money(*scene, nullptr, 1.0f);
  m.setPosition({1, 2, 3});
  step(100);
  EXPECT_FALSE(m.destroyed());
  EXPECT_EQ(m.position(), Vec3(1, 2, 3));
  EXPECT_EQ(m.localScale(), Vec3(1.0f));
}

// --- arrowfollower ---

struct ArrowCase {
  const char* name;
  Vec3 parentPosition;
  Vec3 parentEuler;  // degrees
  Vec3 expected;     // the arrow's world position
};

class Arrow : public Movers, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(Arrow, HoversOneUnitAlongTheParentsUpWithAFixedHeading) {
  const ArrowCase& c = GetParam();
  GameObject& parent = scene->create("house");
  parent.setPositionAndRotation(c.parentPosition, eulerDegrees(c.parentEuler));
  GameObject& arrow = scene->create("arrow", &parent);
  arrow.add<arrowfollower>();
  step();
  expectVec(arrow.position(), c.expected, 1e-5f);
  // World rotation: 90 degrees about the vertical, whatever the parent does.
  const Quat q = arrow.rotation();
  const Vec3 forward = q * Vec3(0, 0, 1), up = q * Vec3(0, 1, 0);
  // Forward and up together fix the whole rotation, and comparing vectors avoids the ambiguity of
  // q and -q describing the same one.
  expectVec(forward, {1, 0, 0}, 1e-5f);
  expectVec(up, {0, 1, 0}, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Parents, Arrow,
                         ::testing::Values(ArrowCase{"Level", {2, 0, 3}, {0, 0, 0}, {2, 1, 3}},
                                           ArrowCase{"Turned", {2, 0, 3}, {0, 70, 0}, {2, 1, 3}},
                                           ArrowCase{"TippedOnItsSide", {0, 1, 0}, {0, 0, 90}, {-1, 1, 0}},
                                           ArrowCase{"Pitched", {0, 0, 0}, {30, 0, 0}, {0, 0.8660254f, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parent moves before each step, and the arrow must be right after that same step, with no
// lag.
TEST_F(Movers, ArrowFollowsAMovingParent) {
  GameObject& parent = scene->create("thief");
  GameObject& arrow = scene->create("arrow", &parent);
  arrow.add<arrowfollower>();
  for (int i = 0; i < 5; ++i) {
    parent.setPosition({float(i), 0, 0});
    step();
    expectVec(arrow.position(), {float(i), 1, 0});
  }
}

// Without a parent even the fixed heading is not applied: the rotation stays identity.
TEST_F(Movers, ArrowWithoutAParentDoesNothing) {
  GameObject& arrow = scene->create("arrow");
  arrow.setPosition({1, 2, 3});
  arrow.add<arrowfollower>();
  step(3);
  EXPECT_EQ(arrow.position(), Vec3(1, 2, 3));
  EXPECT_EQ(arrow.rotation(), kIdentity);
}

}  // namespace
}  // namespace heist::test
