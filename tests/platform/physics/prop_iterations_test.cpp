// Loose props solved at fewer contact iterations than the islands with joints: the ragdoll's island is
// solved exactly as before, bit for bit, while the props still rest where a player left them.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {
namespace {

// Towers of boxes, each box resting on the one below, beside the ragdoll's path.
Json towers(int count, int height) {
  Json list = Json::array();
  for (int t = 0; t < count; ++t)
    for (int k = 0; k < height; ++k)
      list.push_back({{"name", "Box" + std::to_string(t) + "_" + std::to_string(k)},
                      {"position", {3.0f + 1.5f * float(t), 0.25f + 0.5f * float(k), 2.0f}},
                      {"components",
                       {{{"type", "RigidBody"}, {"mass", 2}}, {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}}}});
  return list;
}

struct Trace {
  std::vector<float> ragdoll, boxes;
  float lowestTopDrop = 0;  // how far the highest-starting box of any tower ended below its start
  float widestSlide = 0;    // and how far sideways it went
  bool topsAsleep = true;
};

// The ragdoll steered forward beside the towers for a few seconds, every body's pose after each step.
Trace run(const Json& physics, int towerCount, int height) {
  Json objects = ragdollObjects();
  for (auto& b : towers(towerCount, height)) objects.push_back(b);
  SceneRun scene(sceneWith(objects, physics));
  RigidBody& hips = scene.get<RigidBody>("Hips");
  std::vector<RigidBody*> bodies = scene.scene().findAll<RigidBody>();
  Trace t;
  for (int i = 0; i < 200; ++i) {
    Vec3 v = hips.velocity();
    hips.setVelocity({0, v.y, 0.8f});
    scene.step();
    for (RigidBody* b : bodies) {
      Vec3 p = b->object().position();
      Quat q = b->object().rotation();
      auto& out = b->object().tag() == "Player" ? t.ragdoll : t.boxes;
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
  }
  for (int k = 0; k < towerCount; ++k) {
    GameObject& top = scene.find("Box" + std::to_string(k) + "_" + std::to_string(height - 1));
    Vec3 start(3.0f + 1.5f * float(k), 0.25f + 0.5f * float(height - 1), 2.0f);
    t.lowestTopDrop = std::max(t.lowestTopDrop, start.y - top.position().y);
    t.widestSlide = std::max(t.widestSlide, glm::length(Vec2(top.position().x - start.x, top.position().z - start.z)));
    t.topsAsleep = t.topsAsleep && top.get<RigidBody>()->isSleeping();
  }
  return t;
}

bool same(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(PropIterations, TheRagdollIsSolvedAsBeforeWhileTheTowersTakeFewerIterations) {
  const Json base = {{"solverIterations", 20}, {"jointSolverIterations", 20}};
  Json fewer = base;
  fewer["propSolverIterations"] = 4;
  Json same20 = base;
  same20["propSolverIterations"] = 20;
  Trace before = run(base, 3, 4), after = run(fewer, 3, 4), equal = run(same20, 3, 4);
  EXPECT_TRUE(same(before.ragdoll, after.ragdoll)) << "the ragdoll's island changed";
  EXPECT_FALSE(same(before.boxes, after.boxes)) << "the towers were not solved at their own iterations";
  EXPECT_TRUE(same(before.boxes, equal.boxes) && same(before.ragdoll, equal.ragdoll))
      << "the contacts' own count given again changed the step";
  // Four boxes high at four iterations: still standing, within a centimetre or two, and gone to sleep.
  EXPECT_LT(after.lowestTopDrop, 0.02f);
  EXPECT_LT(after.widestSlide, 0.02f);
  EXPECT_TRUE(after.topsAsleep);
}

// Props alone in the world (no joint anywhere) are solved at their iterations too, and still rest.
TEST(PropIterations, ASceneOfPropsAloneRestsAtFewIterations) {
  for (int iterations : {1, 3, 10}) {
    Json objects = towers(2, 3);
    SceneRun scene(sceneWith(objects, {{"solverIterations", 20}, {"propSolverIterations", iterations}}));
    scene.seconds(4);
    for (int k = 0; k < 2; ++k) {
      Vec3 p = scene.find("Box" + std::to_string(k) + "_2").position();
      EXPECT_NEAR(p.y, 1.25f, 0.03f) << iterations << " iterations: tower " << k << " sank or fell";
      EXPECT_NEAR(p.x, 3.0f + 1.5f * float(k), 0.03f) << iterations << " iterations: tower " << k << " slid";
    }
  }
}

}  // namespace
}  // namespace heist::test
