// The peer engine's ragdoll workload with our robber in place of its box ragdoll: the robber's prefab and
// its flat scene's physics settings, 200 resting boxes and 50 dropped ones laid out as the peer lays them,
// 3000 physics steps at 50 Hz, the robber steered by the knob as a finger would (right for 250 steps, then
// ahead for 250, and so on). Each run is a fresh scene; it prints the cost per step (a whole game frame of
// one step: input, the robber's hooks, the physics step and its events) and how calm the robber stayed.
//
//   bench_robber_peer [--runs N] [--steps N] [--substeps N] [--iterations N] [--joint-iterations N]
//                     [--prop-iterations N] [--no-boxes]
//
// The substeps and iterations replace the scene's own physics settings, to measure what a setting costs;
// --no-boxes leaves the 250 boxes out, to measure what they cost.
//
// One RESULT line per run, then a SUMMARY line of medians. A RESULT line's robber_print is a fingerprint
// of the robber's parts' poses and velocities, bit for bit, every step: a change meant to leave the
// robber's own solve untouched leaves it unchanged; boxes_all_asleep_step is when the boxes last all slept.
//
// Where a step goes (perf record -e cpu-clock, call graphs by dwarf, steps after the first 5 s; a busy
// shared machine, so shares rather than microseconds):
// - At the rig's first settings (4 substeps, 20 iterations on contacts and joints) the solver took 64 % of
//   a step: its iterations 41 % (nearly all on the joints' rows: the robber has 15 joints of 87 to 90 rows
//   and at most a few contact points at a run), its set-up 11 % (Bullet's row set-up 9 %, our rows'
//   measure 4 %). Collision detection took 21 %: bounds updates 9 % (each moving part leaves its fat box
//   every substep and is re-inserted and re-tested in the broadphase), pair processing 11 %. Islands 7 %,
//   integration and prediction 4 %, the robber's hooks 2 % (its ground ray 1.6 %), our own step 1 %.
// - Per substep the robber alone costs about 47 us here (--no-boxes at 2 substeps: 94 us a step), about
//   half of it the 20 passes over the joint rows.
// - The 250 sleeping boxes cost 32 us a step at 2 substeps (126 against 94 with --no-boxes), all of it
//   in work Bullet repeats for every object each substep: the islands (built, sorted and walked over all
//   266 objects and all 250 box-ground contacts), every pair's dispatch, and our step's walk over every
//   body for forces. Gathering no sleeping prop's ground contact for the islands and walking only the
//   bodies that were pushed took that to about 21 us.
//
// Figures: five interleaved runs each of the peer (`shared/peers/godot-ragdoll/run.sh --lean --runs 1`),
// this benchmark as it was at 4 substeps, and as it is (2 substeps and the step's changes); medians.
//
// | | median step after 5 s | mean step | against the peer (median; mean) |
// |---|---|---|---|
// | peer (Godot 3.2.3, its Bullet) | 100 us | 126 us | |
// | robber at 4 substeps, before | 238 us | 344 us | 2.38x; 2.73x |
// | robber at 2 substeps, now | 118 us | 174 us | 1.18x; 1.38x |
//
// The robber then: joints 2.2 hundredths of a unit apart at the median, 9.1 at worst; its parts turn at
// 5.6 rad/s on average at a full run (the peer's ragdoll: 18.7, pivots 15 cm apart).
//
// Then (2 substeps, 20 contact and 20 joint iterations) Bullet's dynamics library took 65 % of a run,
// collision 22 %, our code 9 %. The first 5 s (the 50 boxes tumbling, all asleep by step 160) cost twice
// the peer's: 76 % dynamics, nearly all of it the boxes' contacts at 20 iterations and 2 substeps. After
// them, Bullet's scalar row resolver over the joints' rows took about 31 % of a step (Bullet's Linux
// build solves rows one at a time in scalar code, through a function pointer, the bodies' velocity
// changes stored and loaded again for every row), convertJoint 3.5 % (half of it zeroing rows).
// What changed, each step measured alone:
// - Islands without any joint are solved apart at "propSolverIterations" (5 in the robber's scenes):
//   first 5 s 140 -> 80 ms. The jointed islands are solved exactly as before (each row the same), but
//   Bullet orders an island's contacts by a sort over all islands' contacts, so boxes that settle
//   differently can reorder the robber's own: the robber here is not bit-identical to before
//   (robber_print changes), and plays within the same figures.
// - The joints' rows go through a pass of our own (soft_row_solver.cpp): Bullet's arithmetic in Bullet's
//   order, so bit-identical (robber_print unchanged at the scene's own prop setting), four lanes wide,
//   the velocity changes kept in registers through a joint's rows, two joints that share no moving body
//   solved side by side, and the rows set up straight from our constraint (no Bullet rows zeroed and
//   copied): median step after 5 s 88 -> 72 -> 69 -> 65.5 us.
// - Tried and left: no split impulse (no faster, the robber changes: its parts turn at 6.4 rad/s
//   against 5.6); three joints side by side (no faster than two).
// Where a step goes now (perf, whole runs): our binary 38 % (the joint pass 18 %, its set-up 3 %, our
// rows' measure 1.5 %), Bullet collision 31 % (broadphase pairs 3.5 %, box-box 2.5 %, islands 4 %),
// Bullet dynamics 26 % (integration and prediction 4 %, contacts' set-up 4 %). In the first 5 s Bullet
// dynamics is 49 % (contact set-up 12 %), collision 29 %.
//
// Three interleaved runs each of the benchmark before these changes, as it is now, and the peer
// (`--runs 1` each), on a shared machine (load about 8.5); medians:
//
// | | median step after 5 s | mean step | first 5 s | against the peer (median; mean) |
// |---|---|---|---|---|
// | peer (Godot 3.2.3, its Bullet) | 79 us | 98.4 us | 73 ms | |
// | robber before | 89.1 us | 131.0 us | 144 ms | 1.13x; 1.33x |
// | robber now | 66.2 us | 88.3 us | 78 ms | 0.84x; 0.90x |
//
// The robber now: joints 2.15 hundredths of a unit apart at the median, 9.1 at worst; its parts turn at
// 5.56 rad/s on average; every box asleep from step 163.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/joint_constraint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "player/RagdollController.h"

namespace {

using namespace heist;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kSceneFile = std::filesystem::path(HEIST_SOURCE_DIR) / "content/scenes/test_flat.json";

Json box(float x, float y, float z, const Json& rotation) {
  Json o = {
      {"name", "Box"},
      {"position", {x, y, z}},
      {"components", {{{"type", "RigidBody"}, {"mass", 1}}, {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}}}};
  if (!rotation.is_null()) o["rotation"] = rotation;
  return o;
}

struct Overrides {
  int substeps = 0, iterations = 0, jointIterations = 0, propIterations = 0;  // 0: the scene's own
  bool boxes = true;  // false: the robber alone, what the boxes cost
};

// The robber's flat scene with the peer's boxes added.
Json workloadScene(const Overrides& over) {
  Json doc = readJsonFile(kSceneFile);
  if (over.substeps > 0) doc["physics"]["substeps"] = over.substeps;
  if (over.iterations > 0) doc["physics"]["solverIterations"] = over.iterations;
  if (over.jointIterations > 0) doc["physics"]["jointSolverIterations"] = over.jointIterations;
  if (over.propIterations > 0) doc["physics"]["propSolverIterations"] = over.propIterations;
  Json& objects = doc["objects"];
  // The robber walks faster than the peer's ragdoll is pushed: ground wide enough for a minute of walking.
  for (Json& o : objects)
    if (o.value("id", "") == "ground") o["components"][0]["size"] = {2000, 1, 2000};
  if (!over.boxes) return doc;
  // 200 boxes at rest: a 20 x 10 grid 1 apart at x -40..-21, z -5..4, on the ground.
  for (int i = 0; i < 20; ++i)
    for (int k = 0; k < 10; ++k) objects.push_back(box(-40.0f + float(i), 0.25f, -5.0f + float(k), nullptr));
  // 50 dropped from 5 up: a 10 x 5 grid 0.8 apart at x -20..-12.8, z 10..13.2, each turned so it tumbles.
  for (int j = 0; j < 50; ++j) {
    float x = -20.0f + 0.8f * float(j % 10), z = 10.0f + 0.8f * float(j / 10);
    float degrees = 10.0f + float((23 * j) % 35);
    float ax = std::sin(1.7f * float(j)), ay = 0.6f, az = std::cos(1.7f * float(j));
    float len = std::sqrt(ax * ax + ay * ay + az * az);
    float half = degrees * 3.14159265f / 360.0f;
    float s = std::sin(half) / len;
    // Scene files give rotations as a quaternion [x, y, z, w].
    objects.push_back(box(x, 5.0f, z, {ax * s, ay * s, az * s, std::cos(half)}));
  }
  return doc;
}

struct Result {
  double usPerStep = 0, usAfter5s = 0, first5sMs = 0;
  double medianPartAngvel = 0, maxStandingAngvel = 0, maxStretchCm = 0, medianStretchCm = 0;
  int asleep = 0;
  int allAsleepAt = -1;  // the step from which every box slept to the end, -1 for never
  Vec3 hips{0};
  // The robber's parts' poses and velocities bit for bit, every step: a change that must leave the
  // robber's island untouched leaves this unchanged.
  uint64_t robberPrint = 1469598103934665603ull;
  bool exploded = false;
};

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

uint64_t fingerprint(uint64_t h, const float* x, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &x[i], sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  return h;
}

Result runOnce(int steps, const Overrides& over) {
  GameTime time;
  Input input;
  Random random{3};
  Audio audio{Audio::Options{false}};
  Services services;
  services.time = &time;
  services.input = &input;
  services.random = &random;
  services.audio = &audio;
  SceneManager scenes(services, {});
  GameLoop loop(services, scenes);
  scenes.adopt(loadScene(workloadScene(over), kSceneFile, services));
  Scene& scene = *scenes.current();
  RagdollController& robber = *scene.findFirst<RagdollController>();
  btDiscreteDynamicsWorld& bullet = physicsOf(scene).bullet();
  const float dt = time.fixedDeltaTime;  // 0.02 s: each frame below is exactly one physics step

  std::vector<RigidBody*> parts;
  for (auto& ref : robber.RagdollParts)
    if (GameObject* o = ref.get())
      if (auto* rb = o->get<RigidBody>()) parts.push_back(rb);

  Result r;
  std::vector<double> angvel, stretch, stepUs;
  stepUs.reserve(size_t(steps));
  input.setPointer(true);
  for (int k = 0; k < steps; ++k) {
    // The finger: a full drag right for 250 steps, then ahead for 250.
    input.setKnob((k / 250) % 2 == 0 ? Vec2(Input::kKnobTravel, 0) : Vec2(0, Input::kKnobTravel));
    auto t0 = Clock::now();
    loop.frame(dt);
    auto t1 = Clock::now();
    stepUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());

    // Health, outside the timing.
    double sum = 0;
    for (RigidBody* rb : parts) {
      Vec3 w = rb->angularVelocity(), v = rb->velocity();
      if (!std::isfinite(w.x + w.y + w.z + v.x + v.y + v.z) || glm::length(v) > 100) r.exploded = true;
      sum += glm::length(w);
    }
    angvel.push_back(parts.empty() ? 0 : sum / double(parts.size()));
    for (RigidBody* rb : parts) {
      const btRigidBody& b = *rb->bullet();
      const btVector3* v[] = {&b.getWorldTransform().getOrigin(), &b.getLinearVelocity(), &b.getAngularVelocity()};
      for (const btVector3* x : v) r.robberPrint = fingerprint(r.robberPrint, x->m_floats, 3);
      btQuaternion q = b.getWorldTransform().getRotation();
      r.robberPrint = fingerprint(r.robberPrint, &q[0], 4);
    }
    // While it stands (not knocked out), no part spins fast: the calm a player sees.
    if (k >= 250 && !robber.KnockedOut) {
      for (RigidBody* rb : parts)
        r.maxStandingAngvel = std::max(r.maxStandingAngvel, double(glm::length(rb->angularVelocity())));
    }
    double worst = 0;
    for (int c = 0; c < bullet.getNumConstraints(); ++c) {
      auto* jc = dynamic_cast<JointConstraint*>(bullet.getConstraint(c));
      if (!jc || !jc->isEnabled() || jc->params.kind != JointParams::Kind::Driven) continue;
      if (jc->params.linear[0] != JointMotion::Locked || jc->params.linear[1] != JointMotion::Locked ||
          jc->params.linear[2] != JointMotion::Locked)
        continue;
      btVector3 a = jc->getRigidBodyA().getWorldTransform() * jc->anchorA();
      btVector3 b = jc->getRigidBodyB().getWorldTransform() * jc->anchorB();
      worst = std::max(worst, double((a - b).length()));
    }
    stretch.push_back(worst * 100);
    int boxesAwake = 0;
    for (int c = 0; c < bullet.getNumCollisionObjects(); ++c) {
      btRigidBody* o = btRigidBody::upcast(bullet.getCollisionObjectArray()[c]);
      if (o && o->getNumConstraintRefs() == 0 && !o->isStaticOrKinematicObject() &&
          o->getActivationState() != ISLAND_SLEEPING)
        ++boxesAwake;
    }
    if (boxesAwake > 0)
      r.allAsleepAt = -1;
    else if (r.allAsleepAt < 0)
      r.allAsleepAt = k;
  }
  for (int c = 0; c < bullet.getNumCollisionObjects(); ++c) {
    btCollisionObject* o = bullet.getCollisionObjectArray()[c];
    if (btRigidBody::upcast(o) && o->getActivationState() == ISLAND_SLEEPING) ++r.asleep;
  }
  double total = 0, first = 0;
  for (int k = 0; k < steps; ++k) (k < 250 ? first : total) += stepUs[size_t(k)];
  r.first5sMs = first / 1000;
  r.usPerStep = (first + total) / double(steps);
  r.usAfter5s = median(std::vector<double>(stepUs.begin() + std::min(steps, 250), stepUs.end()));
  r.medianPartAngvel = median(angvel);
  r.medianStretchCm = median(stretch);
  r.maxStretchCm = stretch.empty() ? 0 : *std::max_element(stretch.begin(), stretch.end());
  r.hips = robber.Root->position();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, steps = 3000;
  Overrides over;
  for (int i = 1; i < argc; ++i) {
    auto number = [&](int lo, int hi, int& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < lo || n > hi) return false;
      out = int(n);
      return true;
    };
    bool ok = false;
    if (!std::strcmp(argv[i], "--runs"))
      ok = number(1, 1000, runs);
    else if (!std::strcmp(argv[i], "--steps"))
      ok = number(1, 1000000, steps);
    else if (!std::strcmp(argv[i], "--substeps"))
      ok = number(1, 16, over.substeps);
    else if (!std::strcmp(argv[i], "--iterations"))
      ok = number(1, 200, over.iterations);
    else if (!std::strcmp(argv[i], "--joint-iterations"))
      ok = number(1, 200, over.jointIterations);
    else if (!std::strcmp(argv[i], "--prop-iterations"))
      ok = number(1, 200, over.propIterations);
    else if (!std::strcmp(argv[i], "--no-boxes"))
      ok = !(over.boxes = false);
    if (!ok) {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--steps N] [--substeps 1..16] [--iterations 1..200] "
                   "[--joint-iterations 1..200] [--prop-iterations 1..200] [--no-boxes]\n",
                   argv[0]);
      return 2;
    }
  }
  std::vector<double> mean, after, first, calm;
  for (int i = 0; i < runs; ++i) {
    Result r = runOnce(steps, over);
    std::printf(
        "RESULT run=%d steps=%d us_per_step=%.1f median_us_after5s=%.1f first5s_ms=%.1f "
        "hips_final=(%.3f,%.3f,%.3f) median_part_angvel=%.3f max_standing_angvel=%.3f "
        "joint_stretch_cm_median=%.2f joint_stretch_cm_max=%.2f boxes_asleep=%d boxes_all_asleep_step=%d exploded=%s "
        "robber_print=%016llx\n",
        i + 1, steps, r.usPerStep, r.usAfter5s, r.first5sMs, r.hips.x, r.hips.y, r.hips.z, r.medianPartAngvel,
        r.maxStandingAngvel, r.medianStretchCm, r.maxStretchCm, r.asleep, r.allAsleepAt, r.exploded ? "yes" : "no",
        (unsigned long long)r.robberPrint);
    std::fflush(stdout);
    mean.push_back(r.usPerStep);
    after.push_back(r.usAfter5s);
    first.push_back(r.first5sMs);
    calm.push_back(r.medianPartAngvel);
  }
  std::printf(
      "SUMMARY runs=%d median: us_per_step=%.1f median_us_after5s=%.1f first5s_ms=%.1f median_part_angvel=%.3f\n", runs,
      median(mean), median(after), median(first), median(calm));
  return 0;
}
