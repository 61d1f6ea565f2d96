// Our own player for --autoplay: steers through Input as a finger does. Each round: drag toward the
// nearest listed loot item, keep the finger down while close (the arms reach and a hand grabs), drag to
// the delivery zone with the item held, and when the finish panel opens tap its continue control. After
// a loss it taps the lose panel's restart control. One line per round on the report stream.
#include "app/autoplay.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>

#include "flow/Main.h"
#include "hands/HandController.h"
#include "player/RagdollController.h"
#include "services/AM_Analytics.h"
#include "houses/HousePrefab.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_button.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"

namespace heist {
namespace {

class RobberAutoplay final : public Autoplay {
 public:
  RobberAutoplay(Services& services, std::ostream& report) : services_(services), report_(report) {}

  void beforeFrame(Scene& scene, Input& input, const GameTime& time) override {
    Main* m = Main::main.get();
    if (m == nullptr || !m->playerrig) {
      input.setPointer(false);
      return;
    }
    // The consent window holds the robber still until it is accepted: accept it, as a new player would.
    if (AM_Analytics* ads = AM_Analytics::Instance.get()) {
      GameObject* window = ads->gdprwindow.get();
      if (window && window->activeInHierarchy()) {
        input.setPointer(false);
        ads->CloseGDPR();
        return;
      }
    }
    if (m->loose) {
      input.setPointer(false);
      if (loseShown(*m) && !restartAsked_) {
        restartAsked_ = true;
        press(scene, input, *m, m->losePanelAnim ? &m->losePanelAnim->object() : nullptr, "RestartGame");
      }
      return;
    }
    if (finishShown(*m)) {
      input.setPointer(false);
      if (!continueAsked_) {
        continueAsked_ = true;
        press(scene, input, *m, m->finishPanelAnim ? &m->finishPanelAnim->object() : nullptr, "NewContinueButton");
      }
      return;
    }
    continueAsked_ = false;
    // The ragdoll's hips walk; its root object stays where the round put it.
    GameObject* hips = m->playerscript ? m->playerscript->Root.get() : nullptr;
    Vec3 from = hips ? hips->position() : m->playerrig->position();
    bool holding = (m->leftHandController && m->leftHandController->hasJoint) ||
                   (m->rightHandController && m->rightHandController->hasJoint);
    Vec3 to = holding ? m->object().position() : nearestLoot(*m, from);
    if (!holding && m->levelStealItems.empty()) {  // nothing left to fetch: wait for the clear
      input.setPointer(false);
      return;
    }
    steer(input, to - from);
  }

  void afterFrame(Scene& scene, const GameTime& time) override {
    Main* m = Main::main.get();
    if (m == nullptr) return;
    GameObject* house = m->reservedHouse();
    if (&scene != scene_ || house != house_) {  // a new round: a start, a continue or a reload
      // The twentieth clear renews the world and reloads the scene in the frame of the clear: the old
      // balance is now waiting at the trade house.
      int32_t reserve = services_.store->getInt("RESmoney");
      if (scene_ != nullptr && &scene != scene_ && !reported_ && reserve > reserveAtStart_)
        report_ << "autoplay: house " << id_ << " cleared in " << std::fixed << std::setprecision(2)
                << time.time - started_ << " s, world renewed, balance " << services_.store->getInt("money") << "$ and "
                << reserve << "$ at the trade house\n";
      report_.unsetf(std::ios::floatfield);
      reserveAtStart_ = reserve;
      scene_ = &scene;
      house_ = house;
      started_ = time.time;
      reported_ = false;
      restartAsked_ = false;
      lvlAtStart_ = services_.store->getInt("lvl");
      HousePrefab* p = house ? house->get<HousePrefab>() : nullptr;
      id_ = p ? p->houseid : -1;
    }
    if (reported_ || house == nullptr) return;
    HousePrefab* prefab = house->get<HousePrefab>();
    int32_t id = prefab ? prefab->houseid : -1;
    // A clear moves "lvl" on (the twentieth renews the world, and "lvl" reads 0 again).
    bool cleared = services_.store->getInt("lvl") != lvlAtStart_;
    if (cleared || m->loose) {
      reported_ = true;
      report_ << "autoplay: house " << id << " " << (cleared ? "cleared" : "lost") << " in " << std::fixed
              << std::setprecision(2) << time.time - started_ << " s, balance " << services_.store->getInt("money")
              << "$\n";
      report_.unsetf(std::ios::floatfield);
    }
  }

 private:
  // A panel is shown once its entrance has finished and its buttons stand still: a player taps then.
  static bool finishShown(const Main& m) {
    return m.finishPanelAnim && m.finishPanelAnim->plays() > 0 && m.finishPanelAnim->currentClip() == "FinishOpen" &&
           settled(m.finishPanelAnim->object());
  }
  static bool loseShown(const Main& m) {
    return m.losePanelAnim && m.losePanelAnim->plays() > 0 && m.losePanelAnim->currentClip() == "FinishOpen" &&
           settled(m.losePanelAnim->object());
  }
  static bool settled(const GameObject& panel) {
    for (const UIButton* b : panel.getAll<UIButton>())
      if (!b->settled()) return false;
    for (const GameObject* c : panel.children())
      if (!settled(*c)) return false;
    return true;
  }

  static Vec3 nearestLoot(const Main& m, const Vec3& from) {
    float best = std::numeric_limits<float>::max();
    Vec3 at = from;
    for (const Ref<GameObject>& item : m.levelStealItems)
      if (GameObject* o = item.get()) {
        float d = glm::distance(o->position(), from);
        if (d < best) best = d, at = o->position();
      }
    return at;
  }

  // A drag on the joystick toward `d` (world x to the knob's right, world z to its top), full travel when
  // far, softer when close so the hands get to reach.
  static void steer(Input& input, Vec3 d) {
    Vec2 flat(d.x, d.z);
    float len = glm::length(flat);
    Vec2 dir = len > 1e-4f ? flat / len : Vec2(0.0f, 1.0f);
    float strength = len > 2.0f ? 1.0f : 0.5f;
    input.setPointer(true, Vec2(540.0f, 1500.0f));
    input.setKnob(dir * (Input::kKnobTravel * strength));
  }

  // Taps the panel's control: the first child of the panel that has a behaviour to take the tap. When the
  // panel's control takes no tap (no button on it), the panel's operation is called as its button would.
  void press(Scene& scene, Input& input, Main& m, GameObject* panel, const char* operation) {
    if (panel)
      for (GameObject* c : panel->children())
        for (auto& comp : c->components())
          if (comp->typeInfo().isBehaviour) {
            input.tap(c->path());
            return;
          }
    m.callOperation(operation);
  }

  Services& services_;
  std::ostream& report_;
  Scene* scene_ = nullptr;
  GameObject* house_ = nullptr;
  double started_ = 0.0;
  int32_t lvlAtStart_ = 0;
  int32_t reserveAtStart_ = 0;
  int32_t id_ = -1;
  bool reported_ = false;
  bool continueAsked_ = false;
  bool restartAsked_ = false;
};

}  // namespace

std::unique_ptr<Autoplay> makeAutoplay(Services& services, std::ostream& report) {
  return std::make_unique<RobberAutoplay>(services, report);
}

}  // namespace heist
