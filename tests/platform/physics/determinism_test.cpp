// The same scene with the same inputs gives bit-identical results: a ragdoll walking through boxes.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace heist::test {

// Rows of loose boxes in front of the ragdoll.
Json boxField(int count, Vec3 from) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    Vec3 p = from + Vec3(float(i % 5) * 0.6f - 1.2f, 0.25f + float(i / 25) * 0.5f, float((i / 5) % 5) * 0.6f);
    list.push_back({{"name", "Box" + std::to_string(i)},
                    {"layer", 10},
                    {"position", {p.x, p.y, p.z}},
                    {"components",
                     {{{"type", "RigidBody"}, {"mass", 2}},
                      {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}},
                      {{"type", "Recorder"}}}}});
  }
  return list;
}

// Steers the hips forward and swings the legs the way the gait does (adding to the target's x, never
// normalising), and records every body's pose after each step.
std::vector<float> walk(float seconds) {
  Json objects = ragdollObjects();
  for (auto& b : boxField(20, {0, 0, 1.5f})) objects.push_back(b);
  SceneRun run(sceneWith(objects));
  RigidBody& hips = run.get<RigidBody>("Hips");
  DrivenJoint& legL = run.get<DrivenJoint>("UpperLegL");
  DrivenJoint& legR = run.get<DrivenJoint>("UpperLegR");
  std::vector<RigidBody*> bodies = run.scene().findAll<RigidBody>();
  std::vector<float> trace;
  int steps = int(seconds / run.stepLength());
  for (int i = 0; i < steps; ++i) {
    Vec3 v = hips.velocity();
    hips.setVelocity({0, v.y, 1.2f});
    float swing = 0.02f * std::sin(float(i) * 0.2f);
    Quat l = legL.targetRotation, r = legR.targetRotation;
    legL.setTargetRotation(Quat(l.w, l.x + swing, l.y, l.z));
    legR.setTargetRotation(Quat(r.w, r.x - swing, r.y, r.z));
    run.step();
    for (RigidBody* b : bodies) {
      Vec3 p = b->object().position();
      Quat q = b->object().rotation();
      trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    int touches = 0;
    for (auto* rec : run.scene().findAll<Recorder>()) touches += int(rec->contacts.size());
    trace.push_back(float(touches));
  }
  trace.push_back(run.find("Hips").position().z);
  return trace;
}

TEST(Determinism, TenSecondsOfWalkingThroughBoxesAreBitIdentical) {
  std::vector<float> a = walk(10), b = walk(10);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_GT(a.back(), 5.0f) << "the hips went through the boxes";
  EXPECT_GT(a[a.size() - 2], 0.0f) << "boxes were touched";
}

}  // namespace heist::test
