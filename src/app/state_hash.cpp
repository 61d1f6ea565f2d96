/*
 * Reduces a scene and its saved progress to a snapshot, then either folds that into a 64-bit hash
 * or compares it with another object by object. takeSnapshot fixes the keys and order that the
 * rest relies on. Hash and comparison both go by the bits of the values, so they agree on what
 * counts as a changed object. The comparison looks at objects alone: two snapshots that differ
 * only in progress, scene name or object order hash differently yet give an empty list.
 */
#include "app/state_hash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/physics/rigid_body.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"

namespace heist {

namespace {

constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

struct Fnv {
  uint64_t h = kFnvOffset;
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  }
  // Length first, so that "ab"+"c" and "a"+"bc" differ.
  void text(const std::string& s) {
    const uint64_t n = s.size();
    bytes(&n, sizeof n);
    bytes(s.data(), s.size());
  }
  // Takes the raw bytes, so T must have no padding, whose content is not fixed. The result also
  // follows the machine's byte order.
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

void foldSave(Fnv& f, const SaveEntries& save) {
  f.value(uint64_t{save.size()});
  for (const auto& [key, value] : save) {
    f.text(key);
    f.value(value);
  }
}

// Distance between two triples starting at `at`: 0 for position, 7 for velocity, 10 for angular
// velocity.
float length3(const std::array<float, 13>& a, const std::array<float, 13>& b, size_t at) {
  const double x = double(a[at]) - b[at], y = double(a[at + 1]) - b[at + 1], z = double(a[at + 2]) - b[at + 2];
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

// The angle is twice the arc cosine of the normalised dot product: 0.7071 gives 2 * 45 = 90
// degrees. The absolute value is there because q and -q are the same turn, and the cap at 1
// because rounding could push the ratio past what acos accepts. An all-zero rotation counts as no
// difference.
float angleDegrees(const std::array<float, 13>& a, const std::array<float, 13>& b) {
  double dot = 0, na = 0, nb = 0;
  for (size_t i = 3; i < 7; ++i) {
    dot += double(a[i]) * b[i];
    na += double(a[i]) * a[i];
    nb += double(b[i]) * b[i];
  }
  if (na <= 0 || nb <= 0) return 0;
  const double c = std::min(1.0, std::fabs(dot) / std::sqrt(na * nb));
  return static_cast<float>(2.0 * std::acos(c) * 180.0 / M_PI);
}

}  // namespace

bool ObjectState::operator==(const ObjectState& o) const {
  // Comparing bytes tells 0.0 from -0.0 and finds a not-a-number equal to its own bits, just as
  // the hash does.
  return key == o.key && active == o.active && std::memcmp(values.data(), o.values.data(), sizeof values) == 0;
}

StateSnapshot takeSnapshot(const Scene& scene, const SaveStore* store) {
  StateSnapshot s;
  s.scene = scene.name();
  std::unordered_map<std::string, int> seen;
  for (const auto& o : scene.objects()) {
    if (o->isTemplate() || o->destroyed()) continue;
    ObjectState st;
    st.key = o->path();
    // Three objects at "Coin" become "Coin", "Coin#2" and "Coin#3". Destroyed ones are skipped
    // before counting, so once the first is gone the second takes the plain key.
    if (int n = ++seen[st.key]; n > 1) st.key += "#" + std::to_string(n);
    st.active = o->activeInHierarchy();
    const Vec3 p = o->position();
    const Quat q = o->rotation();
    st.values = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, 0, 0, 0, 0, 0, 0};
    if (const RigidBody* body = o->get<RigidBody>()) {
      const Vec3 v = body->velocity(), w = body->angularVelocity();
      st.values[7] = v.x, st.values[8] = v.y, st.values[9] = v.z;
      st.values[10] = w.x, st.values[11] = w.y, st.values[12] = w.z;
    }
    s.objects.push_back(std::move(st));
  }
  // Without a store the progress stays empty and hashes like an empty save.
  if (store) s.save = store->entries();
  return s;
}

uint64_t hashSnapshot(const StateSnapshot& s) {
  Fnv f;
  f.text(s.scene);
  f.value(uint64_t{s.objects.size()});
  for (const ObjectState& o : s.objects) {
    f.text(o.key);
    f.value(static_cast<unsigned char>(o.active));
    f.bytes(o.values.data(), sizeof o.values);
  }
  foldSave(f, s.save);
  return f.h;
}

uint64_t hashSave(const SaveEntries& save) {
  Fnv f;
  foldSave(f, save);
  return f.h;
}

std::string hashText(uint64_t hash) {
  static const char* digits = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the right, lowest four bits first, so leading zeros stay: 255 ends in "00ff".
  for (int i = 15; i >= 0; --i, hash >>= 4) out[i] = digits[hash & 15];
  return out;
}

std::vector<ObjectDifference> compareSnapshots(const StateSnapshot& recorded, const StateSnapshot& replayed) {
  std::map<std::string, const ObjectState*> mine;
  for (const ObjectState& o : replayed.objects) mine[o.key] = &o;
  std::vector<ObjectDifference> out;
  for (const ObjectState& r : recorded.objects) {
    auto it = mine.find(r.key);
    ObjectDifference d;
    d.key = r.key;
    if (it == mine.end()) {
      d.missing = true;
      d.score = 1e30;
      out.push_back(d);
      continue;
    }
    const ObjectState& m = *it->second;
    // Matched objects leave the map even when equal, since whatever remains is reported as extra
    // below. `m` stays valid because it refers to the snapshot, not to the map's entry.
    mine.erase(it);
    if (r == m) continue;
    d.activeDiffers = r.active != m.active;
    d.activeInRecording = r.active;
    d.position = length3(r.values, m.values, 0);
    d.rotation = angleDegrees(r.values, m.values);
    d.velocity = length3(r.values, m.values, 7);
    // The body's value is in radians; the score turns it back from degrees.
    d.angularVelocity = static_cast<float>(length3(r.values, m.values, 10) * 180.0 / M_PI);
    // A place off by a unit weighs as much as a turn of 57 degrees or a speed off by 50 units a second (one
    // physics step's drift): what a player would see first ranks first.
    d.score = (d.activeDiffers ? 1e20 : 0) + d.position + d.rotation * M_PI / 180.0 +
              0.02 * (d.velocity + d.angularVelocity * M_PI / 180.0);
    // A not-a-number would break the sort's ordering. The fixed scores form ranks: 1e30 for
    // missing or extra, 1e25 for this, 1e20 for a changed active flag, then measured drift.
    if (!std::isfinite(d.score)) d.score = 1e25;
    out.push_back(d);
  }
  for (const auto& [key, state] : mine) {
    ObjectDifference d;
    d.key = key;
    d.extra = true;
    d.score = 1e30;
    out.push_back(d);
  }
  // Stable, so ties keep their order: missing objects as recorded, then extra ones by key.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  return out;
}

}  // namespace heist
