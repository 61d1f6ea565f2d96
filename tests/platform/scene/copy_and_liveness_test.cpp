// Copies of templates point their inner references at the copy; destroyed things read as not live,
// and a reused slot never brings an old handle back.
#include "scene_fixture.h"
#include "test_kinds.h"

namespace heist::test {
namespace {

class Copy : public SceneFixture {};

constexpr const char* kScene = R"({"objects": [
  {"id": "outside", "name": "Outside"}
], "templates": [
  {"id": "t", "name": "Crate", "tag": "Object1", "layer": 12, "position": [1, 2, 3],
   "components": [{"type": "Recorder", "label": "root", "target": "lid", "peer": "lidrec",
                   "targets": ["lid", "outside", "t"], "count": 4, "speed": 2.5}],
   "children": [
     {"id": "lid", "name": "Lid", "position": [0, 1, 0]},
     {"id": "lidrec", "name": "LidRecorder", "components": [{"type": "Recorder", "label": "lid", "target": "outside"}]}
   ]}
]})";

TEST_F(Copy, InnerReferencesPointAtTheCopyOuterOnesStay) {
  Scene& s = load(kScene);
  GameObject& original = *s.objects()[2];  // the template root (after Outside and the holder)
  ASSERT_EQ(original.name(), "Crate");
  GameObject& copy = s.instantiate(original);
  ASSERT_NE(&copy, &original);
  GameObject* lid = copy.findChild("Lid");
  ASSERT_NE(lid, nullptr);
  auto* rec = copy.get<Recorder>();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->target.get(), lid);
  EXPECT_EQ(rec->peer.get(), copy.findChild("LidRecorder")->get<Recorder>());
  ASSERT_EQ(rec->targets.size(), 3u);
  EXPECT_EQ(rec->targets[0].get(), lid);
  EXPECT_EQ(rec->targets[1].get(), s.find("Outside"));
  EXPECT_EQ(rec->targets[2].get(), &copy);
  EXPECT_EQ(copy.findChild("LidRecorder")->get<Recorder>()->target.get(), s.find("Outside"));
  // Plain fields and the object's own properties come along; the copy is active and findable.
  EXPECT_EQ(rec->count, 4);
  EXPECT_FLOAT_EQ(rec->speed, 2.5f);
  EXPECT_EQ(copy.tag(), "Object1");
  EXPECT_EQ(copy.layer(), 12);
  EXPECT_TRUE(copy.activeInHierarchy());
  EXPECT_EQ(s.find("Crate"), &copy);
  EXPECT_EQ(lid->position(), glm::vec3(1, 3, 3));
  // The template itself is untouched.
  EXPECT_EQ(original.get<Recorder>()->target.get(), original.findChild("Lid"));
}

TEST_F(Copy, CopyAtAPlace) {
  Scene& s = load(kScene);
  GameObject& copy = s.instantiate(*s.objects()[2], Vec3(10, 0, 0), kIdentity);
  EXPECT_EQ(copy.position(), Vec3(10, 0, 0));
  EXPECT_EQ(copy.findChild("Lid")->position(), Vec3(10, 1, 0));
  EXPECT_EQ(hookLog().back(), "lid:create");
}

// A copy whose behaviour makes another copy while it is created: both copies come out whole, each with
// its own inner references, and every behaviour of the outer copy is still created after the inner one.
// Copies are made again and again, so the lists they work with are kept and reused between them.
constexpr const char* kNested = R"({"objects": [], "templates": [
  {"id": "a", "name": "Outer",
   "components": [{"type": "Recorder", "label": "a", "spawnOnCreate": true, "spawnTemplate": "b"}],
   "children": [
     {"id": "a2", "name": "OuterPart", "components": [{"type": "Recorder", "label": "a2", "target": "a"}]}
   ]},
  {"id": "b", "name": "Inner",
   "components": [{"type": "Recorder", "label": "b", "target": "b2"}],
   "children": [
     {"id": "b2", "name": "InnerPart", "components": [{"type": "Recorder", "label": "b2", "target": "b"}]}
   ]}
]})";

TEST_F(Copy, CopiesMadeWhileACopyIsCreatedComeOutWhole) {
  Scene& s = load(kNested);
  GameObject* outer = nullptr;
  for (auto& o : s.objects())
    if (o->isTemplate() && o->name() == "Outer") outer = o.get();
  ASSERT_NE(outer, nullptr);
  for (int round = 0; round < 3; ++round) {
    hookLog().clear();
    GameObject& a = s.instantiate(*outer, Vec3(float(round), 0, 0), kIdentity);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"a:create", "b:create", "b2:create", "a2:create"}));
    EXPECT_EQ(a.findChild("OuterPart")->get<Recorder>()->target.get(), &a);
    EXPECT_EQ(a.position(), Vec3(float(round), 0, 0));
    // The newest inner copy points inside itself.
    GameObject* b = nullptr;
    for (auto& o : s.objects())
      if (!o->isTemplate() && !o->destroyed() && o->name() == "Inner") b = o.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get<Recorder>()->target.get(), b->findChild("InnerPart"));
    EXPECT_EQ(b->findChild("InnerPart")->get<Recorder>()->target.get(), b);
    s.destroy(a);
    s.destroy(*b);
    s.flushDestroyed();
  }
}

class Liveness : public SceneFixture {};

TEST_F(Liveness, DestroyedReadsAsNoneAfterTheFrame) {
  Scene& s = load(R"({"objects": [
    {"id": "a", "name": "A", "components": [{"type": "Recorder", "label": "a", "target": "b"}]},
    {"id": "b", "name": "B", "components": [{"type": "Recorder", "label": "b"}], "children": [{"name": "Kid"}]}
  ]})");
  auto* a = s.find("A")->get<Recorder>();
  Ref<GameObject> kid = s.find("B")->findChild("Kid");
  Ref<Recorder> bRec = s.find("B")->get<Recorder>();
  ASSERT_TRUE(a->target.live());
  s.destroy(*s.find("B"));
  // Queued: still there until the frame ends, but marked.
  EXPECT_TRUE(a->target.live());
  EXPECT_TRUE(a->target->destroyed());
  EXPECT_EQ(s.find("B"), nullptr);
  frames(1);
  EXPECT_FALSE(a->target.live());
  EXPECT_EQ(a->target.get(), nullptr);
  EXPECT_FALSE(kid.live());
  EXPECT_FALSE(bRec.live());
  // New objects reuse the freed slots; old handles must stay dead.
  for (int i = 0; i < 10; ++i) s.create("New" + std::to_string(i)).add<Recorder>().label = "n";
  EXPECT_FALSE(a->target.live());
  EXPECT_FALSE(kid.live());
  EXPECT_FALSE(bRec.live());
}

TEST_F(Liveness, SceneReplacedMakesEveryOldReferenceNone) {
  Scene& s = load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  Ref<GameObject> a = s.find("A");
  Ref<Recorder> rec = s.find("A")->get<Recorder>();
  load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a2"}]}]})");
  EXPECT_FALSE(a.live());
  EXPECT_FALSE(rec.live());
}

TEST(SlotTable, GenerationsNeverRevive) {
  SlotTable table;
  int x = 0, y = 0;
  Handle h = table.add(&x);
  table.remove(h);
  Handle h2 = table.add(&y);
  EXPECT_EQ(h.index, h2.index);
  EXPECT_EQ(table.get(h), nullptr);
  EXPECT_EQ(table.get(h2), &y);
  EXPECT_EQ(table.get(Handle{}), nullptr);
  table.remove(h);  // removing a stale handle changes nothing
  EXPECT_EQ(table.get(h2), &y);
}

}  // namespace
}  // namespace heist::test
