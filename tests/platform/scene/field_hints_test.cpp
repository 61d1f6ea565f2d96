// Field hints: a kind's field list says what range a number keeps to and what it counts; the loader refuses a
// value outside it, naming where and why, and lets every value inside it through.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/scene/fields.h"
#include "support/world_test.h"

namespace heist::test {
namespace {

// A behaviour with one field for each way of hinting a number is registered here, and two tests
// check that registration from both ends. One puts small pieces of field text into a scene and
// loads it, expecting either success or an error that names the place and the reason. The other
// reads the hint texts straight from the type. A changed bound or unit in the registration
// therefore has to be changed in both sets of expected words.
class Hinted : public Behaviour {
  HEIST_COMPONENT(Hinted)
 public:
  float mass = 1.0f;
  float share = 0.5f;
  float speed = 1.0f;
  // Infinity passes here only through .orInfinite() in the registration; mass, which lacks it,
  // refuses "inf".
  float limit = INFINITY;
  float tilt = 0.0f;
  int32_t count = 3;
  Vec3 size{1.0f};
  std::vector<float> delays{0.5f};
  float free = 0.0f;
};

HEIST_REGISTER(Hinted) {
  // Each bound or unit belongs to the field named just before it, so the order of the chain
  // matters. The ends given to atLeast, atMost and range are allowed values, while above(0) leaves
  // 0 itself out.
  return std::move(describe<Hinted>("Hinted")
                       .field("mass", &Hinted::mass)
                       .atLeast(0)
                       .unit("kg")
                       .field("share", &Hinted::share)
                       .range(0, 1)
                       .field("speed", &Hinted::speed)
                       .above(0)
                       .unit("units per second")
                       .field("limit", &Hinted::limit)
                       .atLeast(0)
                       .unit("N")
                       .orInfinite()
                       .field("tilt", &Hinted::tilt)
                       .atMost(90)
                       .unit("degrees")
                       .field("count", &Hinted::count)
                       .range(1, 10)
                       .field("size", &Hinted::size)
                       .atLeast(0)
                       .unit("units")
                       .field("delays", &Hinted::delays)
                       .atLeast(0)
                       .unit("s")
                       .field("free", &Hinted::free));
}

class FieldHints : public WorldTest {};

TEST_F(FieldHints, TheLoaderRefusesWhatTheRangeDoesNotHoldAndTakesWhatItDoes) {
  // The first row sits on the edges: mass 0, share 1 and count 10 still load, and tilt -400 shows
  // that atMost(90) sets no lower end.
  const struct {
    const char* fields;  // the component's fields in the scene file
    const char* where;   // "" when it loads
    const char* why;
  } cases[] = {
      {R"("mass": 0, "share": 1, "speed": 0.01, "limit": "inf", "tilt": -400, "count": 10)", "", ""},
      {R"("size": [0, 2, 0], "delays": [0, 1.5], "free": -1e30)", "", ""},
      {R"("mass": -0.5)", "/mass", "expected a finite number of kg, 0 or more"},
      {R"("mass": "inf")", "/mass", "expected a finite number of kg, 0 or more"},
      {R"("share": 1.01)", "/share", "expected a finite number, from 0 to 1"},
      {R"("speed": 0)", "/speed", "expected a finite number of units per second, above 0"},
      {R"("limit": -1)", "/limit", "expected a number of N, 0 or more, or \"inf\""},
      {R"("tilt": 91)", "/tilt", "expected a finite number of degrees, at most 90"},
      {R"("count": 0)", "/count", "from 1 to 10"},
      {R"("size": [1, -1, 1])", "/size", "expected a finite number of units, 0 or more"},
      {R"("delays": [1, -2])", "/delays", "expected a finite number of s, 0 or more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const std::string scene =
        std::string(R"({"objects": [{"name": "H", "components": [{"type": "Hinted", )") + c.fields + "}]}]}";
    // A row that should load has no message to look at, so it skips the checks below.
    if (*c.where == '\0') {
      EXPECT_NO_THROW(load(scene));
      continue;
    }
    const std::string m = loadError(scene);
    // The colon closes the path, so a bad element is reported at its field: size [1, -1, 1] gives
    // "/size:", not "/size/1:".
    EXPECT_NE(m.find(std::string("at /objects/0/components/0") + c.where + ":"), std::string::npos) << m;
    EXPECT_NE(m.find(c.why), std::string::npos) << m;
  }
}

TEST(FieldHint, ReadsAsAPersonWouldSayIt) {
  const TypeInfo& t = Hinted::staticType();
  EXPECT_EQ(t.findField("mass")->hint.text(), "kg, 0 or more");
  EXPECT_EQ(t.findField("share")->hint.text(), "from 0 to 1");
  EXPECT_EQ(t.findField("speed")->hint.text(), "units per second, above 0");
  EXPECT_EQ(t.findField("limit")->hint.text(), "N, 0 or more, or \"inf\"");
  EXPECT_EQ(t.findField("tilt")->hint.text(), "degrees, at most 90");
  EXPECT_EQ(t.findField("free")->hint.text(), "");
  // A field without bound or unit counts as undeclared, besides having an empty text.
  EXPECT_FALSE(t.findField("free")->hint.declared());
}

}  // namespace
}  // namespace heist::test
