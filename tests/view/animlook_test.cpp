// A prompt drawn by its animation controller: hidden, it takes no tap, so its colliders go off with it and
// come back on when it shows again, also colliders added or removed while the prompt is in play.
#include "view/animlook.h"

#include "platform/physics/collider.h"
#include "platform/ui/animator.h"
#include "support/world_test.h"

namespace heist::test {
namespace {

class AnimLook : public WorldTest {
 protected:
  // A prompt with `colliders` box colliders of its own.
  GameObject& prompt(int colliders) {
    std::string boxes;
    for (int i = 0; i < colliders; ++i) boxes += R"(, {"type": "BoxCollider"})";
    load(R"({"objects": [{"name": "Prompt", "components": [
      {"type": "Animator", "parameters": {"go": true}, "fadeSeconds": 0.1}, {"type": "animlook"})" +
         boxes + "]}]}");
    frames(1);
    return object("Prompt");
  }
  static void show(GameObject& o, bool on) { o.get<Animator>()->setBool("go", on); }
  // Each collider of the object that is still there, whether it is on.
  static std::vector<bool> enabled(GameObject& o) {
    std::vector<bool> out;
    for (Collider* c : o.getAll<Collider>()) out.push_back(c->enabled);
    return out;
  }
};

TEST_F(AnimLook, HiddenPromptsTurnEveryColliderOffAndBackOn) {
  for (int count : {1, 4, 6}) {  // 6: more than the prompt keeps at hand
    SCOPED_TRACE(count);
    GameObject& o = prompt(count);
    EXPECT_EQ(enabled(o), std::vector<bool>(count, true));
    show(o, false);
    frames(1);
    EXPECT_EQ(enabled(o), std::vector<bool>(count, false));
    show(o, true);
    frames(1);
    EXPECT_EQ(enabled(o), std::vector<bool>(count, true));
    EXPECT_GT(o.get<animlook>()->amount(), 0.0f);
  }
}

TEST_F(AnimLook, CollidersAddedOrRemovedInPlayFollowThePrompt) {
  GameObject& o = prompt(2);
  show(o, false);
  frames(1);
  o.add<SphereCollider>();  // added while hidden: off at the next frame
  frames(1);
  EXPECT_EQ(enabled(o), std::vector<bool>({false, false, false}));
  scene().destroy(*o.getAll<Collider>()[0]);
  frames(1);  // removed at the end of that frame; the next must not touch it
  show(o, true);
  frames(1);
  EXPECT_EQ(enabled(o), std::vector<bool>({true, true}));
  // Removed and added within one frame: the count of colliders is the same, the colliders are not.
  scene().destroy(*o.getAll<Collider>()[1]);
  frames(1);
  o.add<BoxCollider>();
  show(o, false);
  frames(1);
  EXPECT_EQ(enabled(o), std::vector<bool>({false, false}));
}

}  // namespace
}  // namespace heist::test
