// Bricks take the brick material of the round in which they start. The round's material stands in here for
// the game controller's randombrikmat.
#include "props_fixture.h"

namespace heist::test {
namespace {

class RoundBrick : public BrickKostil {
  HEIST_COMPONENT(RoundBrick)
 public:
  static inline MaterialRef round;

 protected:
  MaterialRef roundMaterial() const override { return round; }
};

}  // namespace

HEIST_REGISTER(RoundBrick) { return describe<RoundBrick>("RoundBrick").base<BrickKostil>(); }

namespace {

Json roundBrick(const std::string& name, float x) {
  Json b = brick(name, {x, 2, 0});
  b["components"][3]["type"] = "RoundBrick";
  return b;
}

TEST(BrickMaterial, BricksOfARoundShareItsMaterialAndLaterOnesTakeTheNextRounds) {
  MaterialRef first = Material::make("brick red"), second = Material::make("brick grey");
  RoundBrick::round = first;
  PropsScene run(Json::array({roundBrick("A", 0), roundBrick("B", 1)}));
  run.step();
  EXPECT_EQ(run.find("A").get<MeshRenderer>()->material(), first);
  EXPECT_EQ(run.find("B").get<MeshRenderer>()->material(), first);

  RoundBrick::round = second;  // the next house round draws again
  GameObject& late = run.scene().instantiate(run.find("A"));
  late.setName("C");
  run.step();
  EXPECT_EQ(late.get<MeshRenderer>()->material(), second);
  EXPECT_EQ(run.find("A").get<MeshRenderer>()->material(), first);
  RoundBrick::round = nullptr;
}

TEST(BrickMaterial, ABrickStartedBeforeTheRoundDrewKeepsItsOwn) {
  MaterialRef own = Material::make("authored");
  RoundBrick::round = nullptr;
  PropsScene run(Json::array({roundBrick("A", 0)}));
  // Started already; give it a material and start another one like it.
  run.find("A").get<MeshRenderer>()->setMaterial(own);
  GameObject& copy = run.scene().instantiate(run.find("A"));
  run.step();
  EXPECT_EQ(copy.get<MeshRenderer>()->material(), own);
}

TEST(BrickMaterial, WithoutAGameControllerTheMaterialIsLeftAlone) {
  PropsScene run(Json::array({brick("A", {0, 2, 0})}));
  MaterialRef before = run.find("A").get<MeshRenderer>()->material();
  run.step();
  EXPECT_EQ(run.find("A").get<MeshRenderer>()->material(), before);
}

}  // namespace
}  // namespace heist::test
