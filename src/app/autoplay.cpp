// Our own player for --autoplay: steers through Input as a finger does and taps what a player taps.
// Each round: drag toward the nearest listed loot item, keep the finger down while close (the arms reach
// and a hand grabs), drag to the delivery zone with the item held. When the finish panel opens it either
// taps CONTINUE or, sometimes and always when an island gate has become affordable, DRIVE: then it drives
// the island's streets to buy that gate at its bars and on to the next house, whose purchase prompt it
// taps. After a renewal it first walks onto the trade house's doorstep to turn the reserve in. After a
// loss it taps restart. Its choices and timing come from its own generator, seeded from the game's, so
// --seed gives different play. One line per round (and per gate and payout) on the report stream.
#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <random>

#include "app/seconds_text.h"
#include "flow/Main.h"
#include "flow/nextisland.h"
#include "hands/HandController.h"
#include "houses/HousePrefab.h"
#include "houses/popupclick.h"
#include "houses/tradehouse.h"
#include "platform/input/input.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "platform/ui/ui_button.h"
#include "player/RagdollController.h"
#include "police/policeMenu.h"
#include "services/AM_Analytics.h"
#include "view/scaler.h"

namespace heist {
namespace {

// A route's points, nearest first: a few at most (out of a house, along a street, up an avenue), kept in
// place so that planning a route every few frames takes no memory.
class Waypoints {
 public:
  bool empty() const { return first_ == last_; }
  size_t size() const { return last_ - first_; }
  const Vec3& front() const { return points_[first_]; }
  void pop_front() { ++first_; }
  void clear() { first_ = last_ = 0; }
  void push_back(const Vec3& p) {
    if (last_ < points_.size()) points_[last_++] = p;
  }

 private:
  std::array<Vec3, 12> points_{};
  size_t first_ = 0, last_ = 0;
};

// Something to do outside the round's loot: a place to reach and what to do there.
struct Errand {
  enum Kind { Trade, Gate, Prompt } kind;
  Ref<GameObject> target;  // the trade house, the gate, or the house whose prompt to tap
};

class RobberAutoplay final : public Autoplay {
 public:
  RobberAutoplay(Services& services, std::ostream& report) : services_(services), report_(report) {
    path_.reserve(128);
    uint32_t seed = services.random ? static_cast<uint32_t>(services.random->range(0, 1 << 30)) : 1u;
    rng_.seed(seed);
  }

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
        // Its own button, through Input as a finger would (so that a recording keeps the tap).
        if (UIButton* b = buttonFor(window, "CloseGDPR"))
          input.tap(pathOf(b->object()));
        else
          ads->CloseGDPR();
        return;
      }
    }
    if (m->loose) {
      input.setPointer(false);
      errands_.clear();
      if (loseShown(*m) && !restartAsked_) {
        restartAsked_ = true;
        press(input, *m, m->losePanelAnim ? &m->losePanelAnim->object() : nullptr, "Restart", "RestartGame");
      }
      return;
    }
    if (finishShown(*m)) {
      input.setPointer(false);
      if (decideAt_ < 0.0) decideAt_ = time.time + pause();
      if (!continueAsked_ && time.time >= decideAt_) {
        continueAsked_ = true;
        chooseAfterClear(scene, input, *m);
      }
      return;
    }
    continueAsked_ = false;
    decideAt_ = -1.0;
    GameObject* hips = m->playerscript ? m->playerscript->Root.get() : nullptr;
    Vec3 from = hips ? hips->position() : m->playerrig->position();

    // The purchase menu is open (a gate was walked into): buy when the balance reaches the price.
    if (m->housemenuscale && m->housemenuscale->go) {
      input.setPointer(false);
      if (!menuAnswered_ && settled(m->housemenuscale->object())) {
        menuAnswered_ = true;
        nextisland* gate = m->reservedStopIsland() ? m->reservedStopIsland()->get<nextisland>() : nullptr;
        bool buy = gate && services_.store->getInt("money") >= gate->levelcost;
        pendingGate_ = buy ? m->reservedStopIsland() : nullptr;
        tapChild(input, m->housemenuscale->object(), buy ? "Yes" : "No");
      }
      return;
    }
    menuAnswered_ = false;

    if (!errands_.empty() && runErrand(scene, input, *m, from, time)) return;

    bool holding = (m->leftHandController && m->leftHandController->hasJoint) ||
                   (m->rightHandController && m->rightHandController->hasJoint);
    if (!holding && m->levelStealItems.empty()) {  // nothing left to fetch: wait for the clear
      input.setPointer(false);
      return;
    }
    // A ragdoll can wedge itself over an item in a corner with its hands short of it: when nothing has
    // been grabbed for a while, step back toward the zone for a moment and come at the item again.
    if (holding || m->levelStealItems.size() != listedAtGrab_) {
      lastProgress_ = time.time;
      listedAtGrab_ = m->levelStealItems.size();
    }
    if (!holding && time.time - lastProgress_ > stuckAfter_) {
      backOffUntil_ = time.time + 0.8;
      lastProgress_ = time.time + 0.8;
      stuckAfter_ = std::uniform_real_distribution<double>(3.0, 5.0)(rng_);
    }
    Vec3 to = holding || time.time < backOffUntil_ ? m->object().position() : nearestLoot(*m, from);
    // An item knocked out of the house (or a robber who came from the trade house) may have a wall
    // between it and the robber: go round by the streets and the house's open front.
    if (wallBetween(scene, from, to)) {
      if (detour_.empty() || glm::distance(detourGoal_, to) > 1.0f || time.time - detourAt_ > 12.0) {
        route(scene, *m, from, to, detour_);
        detourGoal_ = to;
        detourAt_ = time.time;
      }
      while (detour_.size() > 1 &&
             glm::distance(Vec2(from.x, from.z), Vec2(detour_.front().x, detour_.front().z)) < 2.5f)
        detour_.pop_front();
      to = detour_.front();
    } else {
      detour_.clear();
    }
    steer(input, to - from, false);
  }

  void afterFrame(Scene& scene, const GameTime& time) override {
    Main* m = Main::main.get();
    if (m == nullptr) return;
    GameObject* house = m->reservedHouse();
    int32_t reserve = services_.store->getInt("RESmoney");
    if (&scene != scene_ || house != house_) {  // a new round: a start, a continue, a prompt or a reload
      // The twentieth clear renews the world and reloads the scene in the frame of the clear: the old
      // balance is now waiting at the trade house.
      if (scene_ != nullptr && &scene != scene_ && !reported_ && reserve > reserveAtStart_)
        report_ << "autoplay: house " << id_ << " cleared in " << secondsText(time.time - started_)
                << " s, world renewed, balance " << services_.store->getInt("money") << "$ and " << reserve
                << "$ at the trade house\n";
      if (&scene != scene_) {
        errands_.clear();
        // Money waits at the trade house: fetch it before the loot when no countdown is running.
        if (reserve > 0)
          if (tradehouse* t = scene.findFirst<tradehouse>()) errands_.push_back({Errand::Trade, &t->object()});
      } else if (!errands_.empty() && errands_.front().kind == Errand::Prompt) {
        errands_.pop_front();  // the prompt's round has begun
      }
      reserveAtStart_ = reserve;
      scene_ = &scene;
      house_ = house;
      started_ = time.time;
      reported_ = false;
      restartAsked_ = false;
      lvlAtStart_ = services_.store->getInt("lvl");
      HousePrefab* p = house ? house->get<HousePrefab>() : nullptr;
      id_ = p ? p->houseid : -1;
      route_.clear();
    }
    if (reserve < lastReserve_ && &scene == lastScene_)
      report_ << "autoplay: trade house paid " << lastReserve_ - reserve << "$\n";
    lastReserve_ = reserve;
    lastScene_ = &scene;
    if (GameObject* g = pendingGate_.get(); g && !g->activeSelf()) {
      nextisland* gate = g->get<nextisland>();
      report_ << "autoplay: gate " << (gate ? gate->levelid : 0) << " bought for " << (gate ? gate->levelcost : 0)
              << "$, balance " << services_.store->getInt("money") << "$\n";
      pendingGate_ = nullptr;
    }
    if (reported_ || house == nullptr) return;
    HousePrefab* prefab = house->get<HousePrefab>();
    int32_t id = prefab ? prefab->houseid : -1;
    // A clear moves "lvl" on (the twentieth renews the world, and "lvl" reads 0 again).
    bool cleared = services_.store->getInt("lvl") != lvlAtStart_;
    if (cleared || m->loose) {
      reported_ = true;
      report_ << "autoplay: house " << id << " " << (cleared ? "cleared" : "lost") << " in "
              << secondsText(time.time - started_) << " s, balance " << services_.store->getInt("money") << "$\n";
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
    for (const auto& c : panel.components())  // asked every frame a panel is up: no list made
      if (auto* b = kindCast<const UIButton>(c.get()); b && !c->destroyed() && !b->settled()) return false;
    for (const GameObject* c : panel.children())
      if (!settled(*c)) return false;
    return true;
  }

  double pause() { return std::uniform_real_distribution<double>(0.1, 0.9)(rng_); }

  // Whether something fixed (a wall, a fence) stands on the straight way at knee height: the robber
  // cannot walk through it. Its own parts, delivered loot and triggers do not count.
  static bool wallBetween(Scene& scene, Vec3 from, Vec3 to) {
    Vec3 a(from.x, kKneeHeight, from.z), d(to.x - from.x, 0.0f, to.z - from.z);
    float len = glm::length(d);
    if (len < 1.0f) return false;
    uint32_t mask = kAllLayers & ~((1u << 2) | (1u << 11) | (1u << 12) | (1u << 13));
    std::optional<RaycastHit> hit = physicsOf(scene).raycast(a, d, len - 0.5f, mask);
    return hit && hit->body == nullptr;
  }
  static constexpr float kKneeHeight = 0.6f;  // above the island's ground, under the low front walls' tops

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

  // --- After a clear: continue in order, or drive out to buy a gate and take the next house's prompt ---

  void chooseAfterClear(Scene& scene, Input& input, Main& m) {
    GameObject* panel = m.finishPanelAnim ? &m.finishPanelAnim->object() : nullptr;
    int32_t next = services_.store->getInt("lvl");
    GameObject* nextHouse = next >= 0 && next < static_cast<int32_t>(m.houses.size()) ? m.houses[next].get() : nullptr;
    int32_t money = services_.store->getInt("money");
    std::deque<Errand> plan;
    // Every gate the balance now pays for, cheapest first, on the way to the next house.
    std::vector<nextisland*> gates = scene.findAll<nextisland>();
    std::sort(gates.begin(), gates.end(), [](nextisland* a, nextisland* b) { return a->levelcost < b->levelcost; });
    for (nextisland* g : gates)
      if (g->object().activeInHierarchy() && g->levelcost <= money) {
        plan.push_back({Errand::Gate, &g->object()});
        money -= g->levelcost;
      }
    bool drive = !plan.empty() || std::uniform_real_distribution<double>(0, 1)(rng_) < 0.3;
    bool reachable = nextHouse && panel && panel->findChild("Drive") &&
                     !lockedGateBetween(scene, plan, m.playerrig->position(), nextHouse->position());
    if (drive && reachable) {
      plan.push_back({Errand::Prompt, nextHouse});
      errands_ = std::move(plan);
      route_.clear();
      tapChild(input, *panel, "Drive");
      return;
    }
    press(input, m, panel, "Continue", "NewContinueButton");
  }

  // Whether a gate that stays locked (not among those the plan buys) stands between two points.
  static bool lockedGateBetween(Scene& scene, const std::deque<Errand>& plan, Vec3 a, Vec3 b) {
    for (nextisland* g : scene.findAll<nextisland>()) {
      if (!g->object().activeInHierarchy()) continue;
      bool bought =
          std::any_of(plan.begin(), plan.end(), [&](const Errand& e) { return e.target.get() == &g->object(); });
      float x = g->object().position().x;
      if (!bought && (a.x - x) * (b.x - x) < 0.0f) return true;
    }
    return false;
  }

  // --- Errands: walk (or drive) the streets to a place and do what is done there ---

  // Returns true while the errand steers the robber this frame.
  bool runErrand(Scene& scene, Input& input, Main& m, Vec3 from, const GameTime& time) {
    Errand& e = errands_.front();
    GameObject* target = e.target.get();
    if (target == nullptr || (e.kind == Errand::Gate && !target->activeInHierarchy())) {
      errands_.pop_front();
      route_.clear();
      return !errands_.empty();
    }
    if (e.kind == Errand::Trade) {
      tradehouse* t = target->get<tradehouse>();
      if (policeMenu::main && policeMenu::main->on) {  // no time for it with the police on the way
        errands_.pop_front();
        return false;
      }
      if (services_.store->getInt("RESmoney") <= 0) {
        errands_.pop_front();
        route_.clear();
        return false;
      }
      if (t && !t->offering()) {  // the doorstep pays once its icon is up
        input.setPointer(false);
        return true;
      }
    }
    Vec3 goal = errandGoal(scene, e, from);
    if (route_.empty() || time.time - routedAt_ > 12.0) {  // plan again now and then: a ragdoll strays
      route(scene, m, from, goal, route_);
      routedAt_ = time.time;
    }
    if (e.kind == Errand::Prompt) {
      if (popupclick* prompt = promptOf(scene, *target)) {
        Animator* a = prompt->object().get<Animator>();
        if (a && a->getBool("go") && glm::distance(Vec2(from.x, from.z), Vec2(goal.x, goal.z)) < 6.0f) {
          input.setPointer(false);
          if (!promptTapped_ || time.time - promptTapped_ > 1.0) {
            promptTapped_ = time.time;
            input.tap(pathOf(prompt->object()));
          }
          return true;
        }
      }
    }
    while (route_.size() > 1 && glm::distance(Vec2(from.x, from.z), Vec2(route_.front().x, route_.front().z)) < 2.5f)
      route_.pop_front();
    Vec3 to = route_.front();
    if (route_.size() == 1 && glm::distance(Vec2(from.x, from.z), Vec2(to.x, to.z)) < 1.0f) {
      input.setPointer(false);  // there: wait for the place to answer
      return true;
    }
    steer(input, to - from, m.playerscript && m.playerscript->incar);
    return true;
  }

  Vec3 errandGoal(Scene& scene, const Errand& e, Vec3 from) {
    GameObject& t = *e.target;
    switch (e.kind) {
      case Errand::Trade:
        return t.position() + Vec3(0.0f, 0.0f, -0.5f);  // onto the doorstep
      case Errand::Gate: {                              // against the bars, from the side the robber is on
        float side = from.x < t.position().x ? -1.0f : 1.0f;
        return t.position() + Vec3(2.0f * side, 0.0f, 0.0f);
      }
      case Errand::Prompt:
        return t.position() + Vec3(0.0f, 0.0f, -9.0f);  // the house's approach
    }
    return from;
  }

  static popupclick* promptOf(Scene& scene, GameObject& house) {
    // The prompt lies three levels below the house. Asked every frame of an errand, so the house's own
    // levels are looked through first: the one object there with a prompt is the answer; should there be
    // more, the first in creation order is, found over the scene's objects as findAll's order gives it.
    auto promptHere = [](const GameObject& o) -> popupclick* {
      if (o.destroyed() || o.isTemplate()) return nullptr;
      for (auto& comp : o.components())
        if (auto* c = kindCast<popupclick>(comp.get()); c && !comp->destroyed()) return c;
      return nullptr;
    };
    popupclick* found = nullptr;
    int holding = 0;
    for (GameObject* a : house.children())
      for (GameObject* b : a->children())
        for (GameObject* c : b->children())
          if (popupclick* p = promptHere(*c)) {
            found = p;
            ++holding;
          }
    if (holding <= 1) return found;
    // Walked in place (the first in creation order, as findAll's would be).
    for (auto& obj : scene.objects()) {
      if (obj->destroyed() || obj->isTemplate()) continue;
      GameObject* o = obj.get();
      if (!(o->parent() && o->parent()->parent() && o->parent()->parent()->parent() == &house)) continue;
      for (auto& comp : o->components())
        if (auto* c = kindCast<popupclick>(comp.get()); c && !comp->destroyed()) return c;
    }
    return nullptr;
  }

  // The island's streets: one south of the front row of houses, one between the rows that runs over the
  // bridges, and an avenue between each pair of neighbouring houses. Fences and walls stand only between
  // them, so a path of straight legs along them is clear.
  // Into `pts` (emptied first; its storage kept, so a route planned every few frames makes no new lists).
  void route(Scene& scene, Main& m, Vec3 from, Vec3 to, Waypoints& pts) {
    float frontRow = std::numeric_limits<float>::max();
    std::vector<float>& xs = xs_;  // kept between routes, so planning one makes no new lists
    xs.clear();
    for (const Ref<GameObject>& h : m.houses)
      if (h) frontRow = std::min(frontRow, h->position().z);
    for (const Ref<GameObject>& h : m.houses)
      if (h && std::abs(h->position().z - frontRow) < 1.0f) xs.push_back(h->position().x);
    std::sort(xs.begin(), xs.end());
    float mid = frontRow + 15.0f;
    for (auto& obj : scene.objects())  // the last gate's, as findAll's order would give
      if (!obj->destroyed() && !obj->isTemplate())
        for (auto& comp : obj->components())
          if (kindCast<nextisland>(comp.get()) && !comp->destroyed()) mid = obj->position().z;
    const float south = frontRow - 12.0f;
    // Avenues: halfway between neighbours on one island, 15 units past the ends of each island's row.
    std::vector<std::pair<float, int>>& avenues = avenues_;  // x and island
    avenues.clear();
    int island = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      if (i == 0 || xs[i] - xs[i - 1] > 40.0f) {
        if (i > 0) avenues.push_back({xs[i - 1] + 15.0f, island++});
        avenues.push_back({xs[i] - 15.0f, island});
      } else {
        avenues.push_back({(xs[i] + xs[i - 1]) / 2.0f, island});
      }
    }
    if (!xs.empty()) avenues.push_back({xs.back() + 15.0f, island});
    auto islandOf = [&](float x) {
      int best = 0;
      float d = std::numeric_limits<float>::max();
      for (auto& [ax, i] : avenues)
        if (std::abs(ax - x) < d) d = std::abs(ax - x), best = i;
      return best;
    };
    auto avenueNear = [&](float x) {
      int i = islandOf(x);
      float best = x, d = std::numeric_limits<float>::max();
      for (auto& [ax, k] : avenues)
        if (k == i && std::abs(ax - x) < d) d = std::abs(ax - x), best = ax;
      return best;
    };
    auto streetOf = [&](Vec3 p) { return p.z < (frontRow + mid) / 2.0f ? south : mid; };
    pts.clear();
    // Out of a house by its open front first.
    for (const Ref<GameObject>& h : m.houses)
      if (h && std::abs(from.x - h->position().x) < 6.5f && std::abs(from.z - h->position().z) < 6.5f) {
        from = h->position() + Vec3(0.0f, 0.0f, -9.0f);
        pts.push_back(from);
        break;
      }
    float s1 = streetOf(from), s2 = streetOf(to);
    if (s1 == s2 && (s1 == mid || islandOf(from.x) == islandOf(to.x))) {
      pts.push_back({from.x, 0.0f, s1});
      pts.push_back({to.x, 0.0f, s1});
    } else {
      float a1 = s1 == mid ? from.x : avenueNear(from.x);
      pts.push_back({from.x, 0.0f, s1});
      pts.push_back({a1, 0.0f, s1});
      pts.push_back({a1, 0.0f, mid});
      float a2 = s2 == mid ? to.x : avenueNear(to.x);
      pts.push_back({a2, 0.0f, mid});
      pts.push_back({a2, 0.0f, s2});
      pts.push_back({to.x, 0.0f, s2});
    }
    pts.push_back(to);
  }

  // A drag on the joystick toward `d` (world x to the knob's right, world z to its top): full travel when
  // far, softer when close so the hands get to reach. In the car a part of the travel is plenty.
  void steer(Input& input, Vec3 d, bool car) {
    Vec2 flat(d.x, d.z);
    float len = glm::length(flat);
    Vec2 dir = len > 1e-4f ? flat / len : Vec2(0.0f, 1.0f);
    // On foot: full travel when far, easing off near the item so the robber reaches for it rather than
    // kicking it away.
    float strength = car ? std::clamp(len / 10.0f, 0.15f, 0.4f) : std::clamp(0.3f + len / 8.0f, 0.35f, 1.0f);
    strength *= jitter_;
    if (++jitterFrames_ > 30) {  // the finger wavers a little, differently with every seed
      jitterFrames_ = 0;
      jitter_ = std::uniform_real_distribution<float>(0.85f, 1.0f)(rng_);
    }
    input.setPointer(true, Vec2(540.0f, 1500.0f));
    input.setKnob(dir * (Input::kKnobTravel * strength));
  }

  // An object's path as a tap names it, built in a kept text so a tap takes no memory.
  const std::string& pathOf(const GameObject& o) {
    path_.clear();
    appendPath(o);
    return path_;
  }
  void appendPath(const GameObject& o) {
    if (const GameObject* parent = o.parent()) {
      appendPath(*parent);
      path_ += '/';
    }
    path_ += o.name();
  }

  // The button under `root` whose click makes `operation`; null when there is none.
  static UIButton* buttonFor(GameObject* root, const std::string& operation) {
    if (root == nullptr) return nullptr;
    if (UIButton* b = root->get<UIButton>())
      for (const ButtonCall& call : b->onClick)
        if (call.operation == operation) return b;
    for (GameObject* c : root->children())
      if (UIButton* b = buttonFor(c, operation)) return b;
    return nullptr;
  }

  void tapChild(Input& input, GameObject& parent, const char* name) {
    if (GameObject* c = parent.findChild(name)) input.tap(pathOf(*c));
  }

  // Taps the panel's control of that name (else its first control). When the panel has no control that
  // takes a tap, the panel's operation is called as its button would.
  void press(Input& input, Main& m, GameObject* panel, const char* name, const char* operation) {
    if (panel) {
      if (GameObject* c = panel->findChild(name)) {
        input.tap(pathOf(*c));
        return;
      }
      for (GameObject* c : panel->children())
        for (auto& comp : c->components())
          if (comp->typeInfo().isBehaviour) {
            input.tap(pathOf(*c));
            return;
          }
    }
    m.callOperation(operation);
  }

  Services& services_;
  std::ostream& report_;
  std::mt19937 rng_;
  Scene* scene_ = nullptr;
  Scene* lastScene_ = nullptr;
  GameObject* house_ = nullptr;
  double started_ = 0.0;
  double decideAt_ = -1.0;
  double routedAt_ = 0.0;
  double promptTapped_ = 0.0;
  double lastProgress_ = 0.0;
  double backOffUntil_ = -1.0;
  double stuckAfter_ = 4.0;
  size_t listedAtGrab_ = 0;
  int32_t lvlAtStart_ = 0;
  int32_t reserveAtStart_ = 0;
  int32_t lastReserve_ = 0;
  int32_t id_ = -1;
  bool reported_ = false;
  bool continueAsked_ = false;
  bool restartAsked_ = false;
  bool menuAnswered_ = false;
  float jitter_ = 1.0f;
  int jitterFrames_ = 0;
  std::deque<Errand> errands_;
  Waypoints route_;
  std::vector<float> xs_;
  std::vector<std::pair<float, int>> avenues_;
  Waypoints detour_;  // round a house's walls to an item or the zone on the other side
  Vec3 detourGoal_{0.0f};
  double detourAt_ = 0.0;
  Ref<GameObject> pendingGate_;
  std::string path_;  // pathOf's text
};

}  // namespace

std::unique_ptr<Autoplay> makeAutoplay(Services& services, std::ostream& report) {
  return std::make_unique<RobberAutoplay>(services, report);
}

}  // namespace heist
