/*
 * Checks that writes made inside a group are kept together or dropped together, also when groups
 * nest. The group's body is a callback: returning from it keeps the writes, while an exception
 * leaving it undoes them and travels on to the caller. The tests look at the result through the
 * same store, through a second one on the same file, or after reopening, depending on whether
 * visibility or lasting storage is in question.
 */
#include <stdexcept>

#include "platform/store/store_fixture.h"

namespace heist::test {
namespace {

class GroupStore : public StoreTest {};

// What a house clear writes, in the game's order.
void clearHouse(SaveStore& s, int32_t lvl, int32_t houseId, int32_t money) {
  // Opens no group itself, so the four writes belong together only when the caller wraps them.
  // House 4 sets "house4" to 1.
  s.setInt("lvl", lvl);
  s.setInt("lasthouseid", houseId);
  s.setInt("house" + std::to_string(houseId), 1);
  s.setInt("money", money);
}

TEST_F(GroupStore, CompletedGroupIsKept) {
  {
    auto store = openStore();
    store->group([&] { clearHouse(*store, 1, 4, 300); });
    EXPECT_EQ(store->getInt("house4"), 1);
  }
  auto store = openStore();
  EXPECT_EQ(store->getInt("lvl"), 1);
  EXPECT_EQ(store->getInt("lasthouseid"), 4);
  EXPECT_EQ(store->getInt("house4"), 1);
  EXPECT_EQ(store->getInt("money"), 300);
}

TEST_F(GroupStore, ThrowingGroupKeepsNothingAndPropagates) {
  {
    auto store = openStore();
    // Written outside any group, so these two are the values the failed groups must fall back to.
    store->setInt("lvl", 1);
    store->setInt("money", 100);
    EXPECT_THROW(store->group([&] {
      clearHouse(*store, 2, 7, 900);
      EXPECT_EQ(store->getInt("money"), 900) << "a group reads its own writes";
      throw std::logic_error("round aborted");
    }),
                 std::logic_error);
    EXPECT_EQ(store->getInt("lvl"), 1);
    EXPECT_FALSE(store->hasKey("house7"));
    // A deleteAll in a failed group is undone too.
    EXPECT_THROW(store->group([&] {
      store->deleteAll();
      // An int is not a std::exception, so this shows the undo does not depend on the type thrown.
      throw 5;
    }),
                 int);
    EXPECT_EQ(store->getInt("money"), 100);
    // The store is usable right after.
    store->setInt("money", 150);
  }
  auto store = openStore();
  EXPECT_EQ(store->getInt("lvl"), 1);
  EXPECT_EQ(store->getInt("money"), 150);
  EXPECT_FALSE(store->hasKey("lasthouseid"));
  EXPECT_FALSE(store->hasKey("house7"));
}

TEST_F(GroupStore, NestedGroupsCommitWithTheOuterOne) {
  auto store = openStore();
  auto other = openStore();  // a second connection sees only committed data
  store->group([&] {
    store->setInt("a", 1);
    store->group([&] {
      store->setInt("b", 2);
      store->group([&] { store->setInt("c", 3); });
    });
    // Both inner groups have returned by now and only the outer one is still open.
    EXPECT_FALSE(other->hasKey("b")) << "an inner group must not commit on its own";
  });
  EXPECT_EQ(other->getInt("a"), 1);
  EXPECT_EQ(other->getInt("b"), 2);
  EXPECT_EQ(other->getInt("c"), 3);
}

TEST_F(GroupStore, ThrowingInnerGroupUndoesOnlyItself) {
  auto store = openStore();
  store->group([&] {
    store->setInt("before", 1);
    // Caught inside the outer body, so the outer group returns normally and is kept. "before" goes
    // from 1 to 99 and back to 1.
    try {
      store->group([&] {
        store->setInt("inner", 2);
        store->setInt("before", 99);
        throw std::runtime_error("inner fails");
      });
    } catch (const std::runtime_error&) {
    }
    store->setInt("after", 3);
  });
  store.reset();
  store = openStore();
  EXPECT_EQ(store->getInt("before"), 1);
  EXPECT_FALSE(store->hasKey("inner"));
  EXPECT_EQ(store->getInt("after"), 3);
}

TEST_F(GroupStore, InnerThrowEscapingTheOuterGroupUndoesAll) {
  auto store = openStore();
  // Nothing catches the exception between the two groups, so it ends both and "outer" is lost as
  // well.
  EXPECT_THROW(store->group([&] {
    store->setInt("outer", 1);
    store->group([&] {
      store->setInt("inner", 2);
      throw std::runtime_error("boom");
    });
  }),
               std::runtime_error);
  EXPECT_FALSE(store->hasKey("outer"));
  EXPECT_FALSE(store->hasKey("inner"));
  // After an aborted group a new one works normally.
  store->group([&] { store->setInt("outer", 5); });
  // Read through a second store while the first is still open, so the 5 must already be committed.
  EXPECT_EQ(openStore()->getInt("outer"), 5);
}

}  // namespace
}  // namespace heist::test
