// Looking components up by kind gives what a dynamic_cast over the object's components gives: base kinds
// find their derived kinds, unrelated kinds find nothing, destroyed components are passed over, and the
// answers stay the same when asked again (the kinds met are remembered).
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "scene_fixture.h"
#include "test_kinds.h"

namespace heist::test {
namespace {

class Lookup : public SceneFixture {};

template <class T>
std::vector<T*> byDynamicCast(const GameObject& o) {
  std::vector<T*> out;
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
  return out;
}

template <class T>
void expectSameAsDynamicCast(const GameObject& o, const char* kind) {
  SCOPED_TRACE(kind);
  const std::vector<T*> expected = byDynamicCast<T>(o);
  for (int ask = 0; ask < 3; ++ask) {
    EXPECT_EQ(o.getAll<T>(), expected) << "asked " << ask + 1 << " times";
    EXPECT_EQ(o.get<T>(), expected.empty() ? nullptr : expected.front());
  }
}

TEST_F(Lookup, ByKindAgreesWithDynamicCast) {
  Scene& s = empty();
  GameObject& crate = s.create("Crate");
  crate.add<Recorder>();
  crate.add<BoxCollider>();
  crate.add<RigidBody>();
  crate.add<SphereCollider>();
  GameObject& empty = s.create("Empty");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "all there" : "the box destroyed");
    for (const GameObject* o : {&crate, &empty}) {
      SCOPED_TRACE(o->name());
      expectSameAsDynamicCast<Component>(*o, "Component");
      expectSameAsDynamicCast<Behaviour>(*o, "Behaviour");
      expectSameAsDynamicCast<Recorder>(*o, "Recorder");
      expectSameAsDynamicCast<Collider>(*o, "Collider");
      expectSameAsDynamicCast<BoxCollider>(*o, "BoxCollider");
      expectSameAsDynamicCast<SphereCollider>(*o, "SphereCollider");
      expectSameAsDynamicCast<CapsuleCollider>(*o, "CapsuleCollider");
      expectSameAsDynamicCast<RigidBody>(*o, "RigidBody");
    }
    if (round == 0) s.destroy(*crate.get<BoxCollider>());
  }
  EXPECT_EQ(crate.getAll<Collider>().size(), 1u);
  EXPECT_EQ(crate.get<Collider>(), crate.get<SphereCollider>());
}

// Every kind the program knows, met in turn and then again: the remembered answers (many kinds, so some
// share a place in the table) stay those of dynamic_cast.
TEST(KindCast, EveryRegisteredKindAgreesWithDynamicCast) {
  std::vector<std::unique_ptr<Component>> all;
  for (const TypeInfo* type : TypeRegistry::instance().all())
    if (type->create) all.push_back(type->create());
  ASSERT_GT(all.size(), 50u);
  for (int ask = 0; ask < 2; ++ask)
    for (auto& c : all) {
      SCOPED_TRACE(c->typeInfo().name);
      Component* p = c.get();
      EXPECT_EQ(kindCast<Behaviour>(p), dynamic_cast<Behaviour*>(p));
      EXPECT_EQ(kindCast<Collider>(p), dynamic_cast<Collider*>(p));
      EXPECT_EQ(kindCast<BoxCollider>(p), dynamic_cast<BoxCollider*>(p));
      EXPECT_EQ(kindCast<RigidBody>(p), dynamic_cast<RigidBody*>(p));
      EXPECT_EQ(kindCast<Recorder>(p), dynamic_cast<Recorder*>(p));
    }
}

}  // namespace
}  // namespace heist::test
