// The tools panel's inspector: it offers the objects that carry a behaviour, whatever they are named, and
// shows each component's fields with the unit and range of their kind.
#include "platform/tools/inspector.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/scene/fields.h"
#include "support/world_test.h"

namespace heist::test {
namespace {

class Keeper : public Behaviour {
  HEIST_COMPONENT(Keeper)
 public:
  int32_t lvl = 0;
};
HEIST_REGISTER(Keeper) { return std::move(describe<Keeper>("Keeper").field("lvl", &Keeper::lvl)); }

class Inspector : public WorldTest {};

TEST_F(Inspector, OffersTheObjectsThatCarryABehaviourAndShowsTheirFieldsWithHints) {
  load(R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider"}]},
      {"name": "Controller", "components": [{"type": "RigidBody", "mass": 3}, {"type": "Keeper", "lvl": 4}],
       "children": [{"name": "Helper", "components": [{"type": "Keeper"}]}]}],
     "templates": [{"name": "Spare", "components": [{"type": "Keeper"}]}]})");
  EXPECT_EQ(inspectableObjects(scene()), (std::vector<std::string>{"Controller", "Controller/Helper"}));

  const std::vector<InspectedComponent> shown = inspect(object("Controller"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, "Keeper");  // behaviours first
  EXPECT_TRUE(shown[0].behaviour);
  ASSERT_EQ(shown[0].fields.size(), 1u);
  EXPECT_EQ(shown[0].fields[0].value, "4");
  EXPECT_EQ(shown[0].fields[0].hint, "");
  EXPECT_EQ(shown[1].kind, "RigidBody");
  auto mass = std::find_if(shown[1].fields.begin(), shown[1].fields.end(), [](auto& f) { return f.name == "mass"; });
  ASSERT_NE(mass, shown[1].fields.end());
  EXPECT_EQ(mass->value, "3.0");
  EXPECT_EQ(mass->hint, "kg, 0 or more");
}

}  // namespace
}  // namespace heist::test
