// "heist pictures DIR": the picture set for review. Each moment of the game is reached by playing the
// shipped island as a player would (the autoplay, a walk toward a house or a gate, a tap on a prompt) from a
// saved progress of its own, and drawn offscreen at 540 x 960 the moment it shows: start, carrying,
// countdown, police, prompt, purchase menu, finish, lose, gate, renewed world, car mode, levels, consent,
// interstitial. The pictures go into DIR with a contact sheet of them all (contact_sheet.png).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <unistd.h>

#include <stb_truetype.h>

#include "app/autoplay.h"
#include "app/commands.h"
#include "app/frame_source.h"
#include "app/option_table.h"
#include "app/options.h"
#include "app/runner.h"
#include "flow/Main.h"
#include "flow/nextisland.h"
#include "hands/HandController.h"
#include "houses/housetrigger.h"
#include "houses/popupclick.h"
#include "platform/ads/simulated_ads_sdk.h"
#include "platform/render/gl/font.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "platform/ui/animator.h"
#include "platform/ui/clip_player.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "platform/window/window.h"
#include "player/RagdollController.h"
#include "services/AM_Analytics.h"
#include "view/scaler.h"

namespace heist {

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 540, kHeight = 960;

// Every button under an object stands still (its panel's entrance is over).
bool settled(const GameObject& o) {
  if (!o.activeInHierarchy()) return false;
  for (const UIButton* b : o.getAll<UIButton>())
    if (!b->settled()) return false;
  for (const GameObject* c : o.children())
    if (c->activeInHierarchy() && !settled(*c)) return false;
  return true;
}

bool panelOpen(const Ref<ClipPlayer>& panel) {
  return panel && panel->currentClip() == "FinishOpen" && !panel->isPlaying() && settled(panel->object());
}

bool holding(const Main& m) {
  return (m.leftHandController && m.leftHandController->hasJoint) ||
         (m.rightHandController && m.rightHandController->hasJoint);
}

Vec3 robberAt(const Main& m) {
  GameObject* hips = m.playerscript ? m.playerscript->Root.get() : nullptr;
  return hips ? hips->position() : m.playerrig ? m.playerrig->position() : Vec3(0.0f);
}

// Drags the joystick toward a point of the world, as the autoplay steers: the camera never turns, so the
// knob's directions are the world's x and z.
void steer(Input& input, Vec3 d) {
  Vec2 flat(d.x, d.z);
  float len = glm::length(flat);
  Vec2 dir = len > 1e-4f ? flat / len : Vec2(0.0f, 1.0f);
  input.setPointer(true, Vec2(540.0f, 1500.0f));
  input.setKnob(dir * (Input::kKnobTravel * (len > 2.0f ? 1.0f : 0.5f)));
}

// Steers out of the house in play by its exit; true while still on the way out.
bool leavingHouse(bool& outside, Input& input, Main& m) {
  GameObject* exit = m.reservedHouse() ? m.reservedHouse()->findChild("PLAYEREXIT") : nullptr;
  if (outside || !exit) return false;
  const Vec3 d = exit->position() - robberAt(m);
  if (glm::length(Vec2(d.x, d.z)) > 1.5f) {
    steer(input, d);
    return true;
  }
  outside = true;
  return false;
}

// A player for one moment: walks to where the moment is, taps what it must tap. Where it has no errand
// of its own, the game's autoplay plays.
class Errand : public Autoplay {
 public:
  using Step = std::function<void(Scene&, Input&, Main&)>;
  using Make = std::function<std::unique_ptr<Autoplay>()>;
  // The autoplay is made at the first frame, once the run's services (its random numbers) are there, so
  // it plays as "heist --autoplay" plays with the same seed.
  Errand(Make make, Step step) : make_(std::move(make)), step_(std::move(step)) {}
  void beforeFrame(Scene& scene, Input& input, const GameTime& time) override {
    if (make_ && !autoplay_) autoplay_ = make_();
    Main* m = Main::main.get();
    if (step_ && m)
      step_(scene, input, *m);
    else if (autoplay_)
      autoplay_->beforeFrame(scene, input, time);
  }
  void afterFrame(Scene& scene, const GameTime& time) override {
    if (autoplay_) autoplay_->afterFrame(scene, time);
  }

 private:
  Make make_;
  std::unique_ptr<Autoplay> autoplay_;
  Step step_;
};

// The approach of the house after the one in play (on the same island, before any gate), or null.
housetrigger* nextApproach(Scene& scene, const Main& m) {
  GameObject* next = size_t(m.lvl + 1) < m.houses.size() ? m.houses[size_t(m.lvl + 1)].get() : nullptr;
  housetrigger* best = nullptr;
  for (housetrigger* t : scene.findAll<housetrigger>())
    if (next && t->popup && t->object().activeInHierarchy() && t->object().isDescendantOf(*next)) best = t;
  return best;
}

// Walks to the prompt of the house after the one in play; once the prompt shows, taps it when `tap` is set.
Errand::Step walkToPrompt(bool tap) {
  return [tap, tapped = false, outside = false](Scene& scene, Input& input, Main& m) mutable {
    if (leavingHouse(outside, input, m)) return;
    housetrigger* best = nextApproach(scene, m);
    if (!best) return input.setPointer(false);
    Animator& popup = *best->popup;
    const Vec3 d = best->object().position() - robberAt(m);
    // On to the approach itself, so the camera frames the house and its prompt.
    if (popup.getBool("go") && glm::length(Vec2(d.x, d.z)) < 1.5f) {
      input.setPointer(false);
      if (tap && !tapped && popup.showAmount() >= 1.0f) {
        for (popupclick* c : scene.findAll<popupclick>())
          if (&c->object() == &popup.object() || c->object().isDescendantOf(popup.object())) {
            input.tap(c->object().path());
            tapped = true;
            break;
          }
      }
      return;
    }
    steer(input, d);
  };
}

// The nearest gate still locked, or null.
nextisland* nearestGate(Scene& scene, Vec3 at) {
  nextisland* best = nullptr;
  float bestDistance = 1e9f;
  for (nextisland* g : scene.findAll<nextisland>()) {
    if (!g->object().activeInHierarchy()) continue;
    float d = glm::length(g->object().position() - at);
    if (d < bestDistance) bestDistance = d, best = g;
  }
  return best;
}

// Walks out of the house in play by its exit, then to the nearest gate. Once its purchase menu has stood
// open a second, closes it and steps up to the bars, where the camera frames the gate and its price.
Errand::Step walkToGate() {
  return [outside = false, menuSince = -1.0, closed = false](Scene& scene, Input& input, Main& m) mutable {
    if (leavingHouse(outside, input, m)) return;
    const Vec3 at = robberAt(m);
    nextisland* gate = nearestGate(scene, at);
    if (!gate) return input.setPointer(false);
    const bool menu = m.housemenuscale && m.housemenuscale->go;
    if (menu) {
      input.setPointer(false);
      if (menuSince < 0.0 && settled(m.housemenuscale->object())) menuSince = scene.time().time;
      if (menuSince >= 0.0 && scene.time().time > menuSince + 1.0 && !closed) {
        input.tap("UI/BuyMenu/No");
        closed = true;
      }
      return;
    }
    const Vec3 bars = gate->object().position() - Vec3(1.5f, 0.0f, 0.0f);
    if (closed && glm::length(Vec2(bars.x - at.x, bars.z - at.z)) < 0.8f) return input.setPointer(false);
    steer(input, (closed ? bars : gate->object().position()) - at);
  };
}

// Keeps the robber by the delivery zone, as a player waiting would nudge him back when he drifts off.
Errand::Step stayHome() {
  return [](Scene&, Input& input, Main& m) {
    const Vec3 d = m.object().position() - robberAt(m);
    if (m.loose || glm::length(Vec2(d.x, d.z)) < 2.5f) return input.setPointer(false);
    steer(input, d);
  };
}

// One picture: its file name, what makes it show, and the caption on the sheet.
struct Shot {
  std::string name;
  std::function<bool(Scene&, Services&)> shows;
};

// One run of the island: the saved progress it starts from, how it is played, the pictures it yields.
struct Moment {
  std::string title;
  std::map<std::string, int32_t> save;  // keys of the saved progress before the run
  bool autoplay = false;
  std::function<Errand::Step()> errand;
  std::string scene;       // a scene of the content other than the first, or ""
  std::string settings;    // a settings file's text for the run (the user's file), or ""
  double seconds = 120.0;  // game seconds before the moment counts as not reached
  std::vector<Shot> shots;
  std::function<void(Scene&, Services&)> atStart;  // an entry point for a control the island has no button for
};

// Draws the frames offscreen and takes each shot of the moment the first frame it shows.
class PictureFrames final : public FrameSource {
 public:
  PictureFrames(Window& window, const Moment& moment, const fs::path& dir)
      : window_(window), moment_(moment), dir_(dir), done_(moment.shots.size(), false) {}
  bool headless() const override { return false; }
  bool gameTimed() const override { return true; }
  void open(Services& services) override {
    services_ = &services;
    services.headless = false;
  }
  std::optional<float> nextFrame() override {
    if (count_ >= moment_.shots.size()) return std::nullopt;
    if (services_ && services_->time) services_->time->realTime += HeadlessFrames::kFrameSeconds;
    return HeadlessFrames::kFrameSeconds;
  }
  void readDevices(Input& input) override {
    Scene* scene = services_ && services_->scenes ? services_->scenes->current() : nullptr;
    window_.pollEvents(scene, *services_);
    window_.feedInput(input);
  }
  void present(Scene& scene) override {
    if (!started_ && moment_.atStart && scene.time().time > 2.0) {
      started_ = true;
      moment_.atStart(scene, *services_);
    }
    // Each shot the first frame it shows, in whatever order the moments come.
    for (size_t i = 0; i < moment_.shots.size(); ++i) {
      if (done_[i] || !moment_.shots[i].shows(scene, *services_)) continue;
      window_.drawFrame(scene, *services_);
      Pixels p = window_.capture();
      std::string e = writePng(dir_ / (moment_.shots[i].name + ".png"), p);
      if (!e.empty()) throw UsageError("pictures: " + e);
      taken.push_back({moment_.shots[i].name, std::move(p)});
      done_[i] = true;
      ++count_;
    }
  }
  // The shots not taken.
  std::vector<std::string> missing() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < moment_.shots.size(); ++i)
      if (!done_[i]) out.push_back(moment_.shots[i].name);
    return out;
  }
  std::vector<std::pair<std::string, Pixels>> taken;

 private:
  Window& window_;
  const Moment& moment_;
  fs::path dir_;
  std::vector<bool> done_;
  size_t count_ = 0;
  Services* services_ = nullptr;
  bool started_ = false;
};

// --- The contact sheet: the pictures shrunk side by side, each captioned. ---

class Captions {
 public:
  Captions() {
    for (const fs::path& p : gl::Font::searchPaths()) {
      std::ifstream in(p, std::ios::binary);
      if (!in) continue;
      data_.assign(std::istreambuf_iterator<char>(in), {});
      if (stbtt_InitFont(&info_, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
        ok_ = true;
        return;
      }
    }
  }
  // Writes a line of dark text onto the picture, its top left at x, y, `pixels` high.
  void write(Pixels& out, const std::string& text, int x, int y, float pixels) const {
    if (!ok_) return;
    const float scale = stbtt_ScaleForPixelHeight(&info_, pixels);
    int ascent = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, nullptr, nullptr);
    float pen = float(x);
    for (unsigned char ch : text) {
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&info_, ch, &advance, &lsb);
      int w = 0, h = 0, xo = 0, yo = 0;
      unsigned char* bitmap = stbtt_GetCodepointBitmap(&info_, scale, scale, ch, &w, &h, &xo, &yo);
      const int bx = int(pen) + xo, by = y + int(ascent * scale) + yo;
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const int px = bx + i, py = by + j;
          if (px < 0 || py < 0 || px >= out.width || py >= out.height) continue;
          uint8_t* c = &out.rgba[(size_t(py) * out.width + px) * 4];
          const float a = bitmap[j * w + i] / 255.0f;
          for (int k = 0; k < 3; ++k) c[k] = uint8_t(c[k] * (1.0f - a) + 30 * a);
        }
      stbtt_FreeBitmap(bitmap, nullptr);
      pen += advance * scale;
    }
  }

 private:
  std::vector<unsigned char> data_;
  stbtt_fontinfo info_{};
  bool ok_ = false;
};

Pixels contactSheet(const std::vector<std::pair<std::string, Pixels>>& pictures) {
  constexpr int kColumns = 5, kThumbW = kWidth / 3, kThumbH = kHeight / 3, kGap = 12, kCaption = 30;
  const int rows = (int(pictures.size()) + kColumns - 1) / kColumns;
  Pixels sheet;
  sheet.width = kGap + kColumns * (kThumbW + kGap);
  sheet.height = kGap + std::max(rows, 1) * (kThumbH + kCaption + kGap);
  sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 240);
  Captions captions;
  for (size_t n = 0; n < pictures.size(); ++n) {
    const Pixels& p = pictures[n].second;
    const int x0 = kGap + int(n % kColumns) * (kThumbW + kGap),
              y0 = kGap + int(n / kColumns) * (kThumbH + kCaption + kGap);
    // Each thumbnail pixel is the mean of the 3 x 3 block it stands for.
    for (int y = 0; y < kThumbH; ++y)
      for (int x = 0; x < kThumbW; ++x) {
        int sum[3] = {0, 0, 0};
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) {
            const int sx = std::min(p.width - 1, x * p.width / kThumbW + i),
                      sy = std::min(p.height - 1, y * p.height / kThumbH + j);
            for (int k = 0; k < 3; ++k) sum[k] += p.at(sx, sy)[k];
          }
        uint8_t* c = &sheet.rgba[(size_t(y0 + y) * sheet.width + x0 + x) * 4];
        for (int k = 0; k < 3; ++k) c[k] = uint8_t(sum[k] / 9);
        c[3] = 255;
      }
    captions.write(sheet, pictures[n].first, x0 + 2, y0 + kThumbH + 4, 20.0f);
  }
  return sheet;
}

// --- The moments. ---

std::vector<Moment> moments() {
  auto at = [](double t) { return [t](Scene& s, Services&) { return s.time().time >= t; }; };
  auto main = [] { return Main::main.get(); };
  std::vector<Moment> list;
  {
    Moment m;
    m.title = "a round begins, then the robber plays it through";
    m.autoplay = true;
    m.seconds = 150.0;
    m.shots = {{"start", at(1.5)},
               {"carrying",
                [main, since = -1.0](Scene& s, Services&) mutable {
                  // A tenth of a second into the carry: the item is off the ground. (The zone lies close to
                  // the loot in the first houses: a carry there lasts a few tenths of a second.)
                  if (!main() || !holding(*main())) return (since = -1.0, false);
                  if (since < 0.0) since = s.time().time;
                  return s.time().time >= since + 0.1;
                }},
               {"finish", [main](Scene&, Services&) { return main() && panelOpen(main()->finishPanelAnim); }}};
    list.push_back(std::move(m));
  }
  {
    // The fourth house has a police countdown of its own; the robber waits it out.
    Moment m;
    m.title = "a house with a countdown, waited out";
    m.save = {{"lvl", 3}};
    m.errand = [] { return stayHome(); };
    m.seconds = 400.0;
    double lostAt = -1.0;
    m.shots = {{"countdown", at(4.0)},
               {"police",
                [main, lostAt](Scene& s, Services&) mutable {
                  if (!main() || !main()->loose) return false;
                  if (lostAt < 0.0) lostAt = s.time().time;
                  return s.time().time >= lostAt + 1.5;
                }},
               {"lose", [main](Scene&, Services&) { return main() && panelOpen(main()->losePanelAnim); }}};
    list.push_back(std::move(m));
  }
  {
    Moment m;
    m.title = "a walk to the next house's prompt";
    m.errand = [] { return walkToPrompt(false); };
    m.seconds = 90.0;
    // The next house's own prompt (the one of the house in play shows too as the robber walks out by it),
    // once the robber has stood at it a second and a half, back on his feet and framed.
    m.shots = {{"prompt", [main, since = -1.0](Scene& s, Services&) mutable {
                  housetrigger* t = main() ? nextApproach(s, *main()) : nullptr;
                  const Vec3 d = t ? t->object().position() - robberAt(*main()) : Vec3(1e9f);
                  if (!t || !t->popup->getBool("go") || t->popup->showAmount() < 1.0f ||
                      glm::length(Vec2(d.x, d.z)) > 2.0f)
                    return (since = -1.0, false);
                  if (since < 0.0) since = s.time().time;
                  return s.time().time >= since + 1.5;
                }}};
    list.push_back(std::move(m));
  }
  {
    // Walking into the gate opens the purchase menu; closed again, the robber steps up to the bars.
    Moment m;
    m.title = "a walk to the gate of the next island";
    m.errand = [] { return walkToGate(); };
    m.seconds = 120.0;
    auto menuOpen = [main](Scene&, Services&) {
      return main() && main()->housemenuscale && main()->housemenuscale->go &&
             settled(main()->housemenuscale->object());
    };
    m.shots = {{"gate",
                [main, since = -1.0](Scene& s, Services&) mutable {
                  // At the bars with the menu closed again: the gate and its price in the middle of the picture,
                  // once the robber has stood a second.
                  Main* mm = main();
                  nextisland* g = mm ? nearestGate(s, robberAt(*mm)) : nullptr;
                  const Vec3 d = g ? g->object().position() - robberAt(*mm) : Vec3(1e9f);
                  if (!g || (mm->housemenuscale && mm->housemenuscale->go) || glm::length(Vec2(d.x, d.z)) > 2.6f)
                    return (since = -1.0, false);
                  if (since < 0.0) since = s.time().time;
                  return s.time().time >= since + 1.0;
                }},
               {"purchase_menu", menuOpen}};
    list.push_back(std::move(m));
  }
  {
    Moment m;
    m.title = "the world after its renewal";
    m.save = {{"renew", 1}};
    m.shots = {{"renewed_world", at(1.5)}};
    list.push_back(std::move(m));
  }
  {
    // The island has no control wired to the clear that drives on in the car: it is called as its button
    // would call it.
    Moment m;
    m.title = "car mode after a house is left by car";
    m.atStart = [](Scene&, Services&) {
      if (Main* mm = Main::main.get()) mm->callOperation("HouseClear");
    };
    m.shots = {{"car_mode", at(7.0)}};
    list.push_back(std::move(m));
  }
  {
    Moment m;
    m.title = "the levels";
    m.scene = "scenes/levels.json";
    m.shots = {{"levels", at(2.0)}};
    list.push_back(std::move(m));
  }
  {
    Moment m;
    m.title = "the consent window of a region where it applies";
    m.settings = R"({"adNetwork": {"consentDialog": "applies"}})";
    m.shots = {{"consent", [](Scene&, Services&) {
                  AM_Analytics* a = AM_Analytics::Instance.get();
                  GameObject* w = a ? a->gdprwindow.get() : nullptr;
                  return w && w->activeInHierarchy() && settled(*w);
                }}};
    list.push_back(std::move(m));
  }
  {
    // From the third house on, a clear offers an interstitial.
    Moment m;
    m.title = "the interstitial after a clear";
    m.save = {{"lvl", 2}};
    m.autoplay = true;
    m.seconds = 240.0;
    m.shots = {{"interstitial", [](Scene&, Services& s) {
                  auto* sim = dynamic_cast<SimulatedAdsSdk*>(s.ads);
                  return sim && !sim->interstitialOnScreen().empty();
                }}};
    list.push_back(std::move(m));
  }
  return list;
}

}  // namespace

int runPictures(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<fs::path> content;
  bool gles = false, help = false;
  std::vector<std::string> only;
  std::vector<std::string> rest = args;
  std::optional<fs::path> dir;
  if (!rest.empty() && !rest.front().starts_with("--")) {
    dir = rest.front();
    rest.erase(rest.begin());
  }
  const std::vector<OptionSpec> table = {
      {"--content", "DIR", "the game's content folder (default: the source tree's content/)",
       [&](const std::string& v) { content = parseNonEmpty("--content", v, "a folder"); }},
      {"--gles", "", "draw with an OpenGL ES 3.0 context, as a phone does", [&](const std::string&) { gles = true; }},
      {"--only", "A,B", "only the moments that give these pictures (start, carrying, countdown, ...)",
       [&](const std::string& v) {
         std::stringstream in(v);
         for (std::string n; std::getline(in, n, ',');)
           if (!n.empty()) only.push_back(n);
         if (only.empty()) throw UsageError("--only needs picture names separated by commas");
       }},
      {"--help", "", "show this help", [&](const std::string&) { help = true; }},
  };
  try {
    parseOptions(table, rest, "heist pictures");
    if (help) {
      out << "Usage: heist pictures DIR [OPTIONS]\n"
             "Plays the island to each of its moments and writes their pictures (540x960) and a contact sheet\n"
             "into DIR.\n\nOptions:\n";
      printOptions(table, out);
      return 0;
    }
    if (!dir) throw UsageError("heist pictures needs the folder to write into: heist pictures DIR");
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec || !fs::is_directory(*dir))
      throw UsageError("pictures: cannot make the folder " + dir->string() + " (" + ec.message() + ")");
  } catch (const UsageError& e) {
    err << "heist: " << e.what() << "\n";
    return 2;
  }

  // Silent, and with no display needed.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path scratch = fs::temp_directory_path() / ("heist_pictures_" + std::to_string(::getpid()));
  std::vector<std::pair<std::string, Pixels>> all;
  std::vector<std::string> missed;
  try {
    WindowOptions w;
    w.offscreen = true;
    w.width = kWidth;
    w.height = kHeight;
    w.gles = gles;
    w.tools = false;
    Window window(w);
    std::vector<Moment> list = moments();
    if (!only.empty()) {
      std::vector<std::string> unknown = only;
      std::erase_if(list, [&](const Moment& m) {
        bool wanted = false;
        for (const Shot& s : m.shots)
          if (std::erase(unknown, s.name) > 0 || std::find(only.begin(), only.end(), s.name) != only.end())
            wanted = true;
        return !wanted;
      });
      if (!unknown.empty()) throw UsageError("--only: no picture named \"" + unknown.front() + "\"");
    }
    for (const Moment& m : list) {
      fs::remove_all(scratch);
      fs::create_directories(scratch);
      RunOptions o;
      o.save = scratch / "progress.db";
      o.content = content;
      o.seed = 1;
      o.seconds = m.seconds;
      if (!m.scene.empty()) {
        const fs::path c = content ? *content : fs::path(HEIST_SOURCE_DIR) / "content";
        if (!fs::exists(c / m.scene)) {
          for (const Shot& s : m.shots) missed.push_back(s.name + " (the content has no " + m.scene + ")");
          continue;
        }
        o.scene = m.scene;
      }
      {
        std::ostringstream log;
        auto store = SaveStore::open(*o.save, log);
        for (const auto& [key, value] : m.save) store->setInt(key, value);
      }
      const char* oldSettings = std::getenv("HEIST_SETTINGS");
      const std::string keepSettings = oldSettings ? oldSettings : "";
      // The user's own settings stay out of the pictures: a file of the moment's, or an empty one.
      std::ofstream(scratch / "settings.json") << (m.settings.empty() ? "{}" : m.settings);
      setenv("HEIST_SETTINGS", (scratch / "settings.json").c_str(), 1);
      setenv("HEIST_EVENTS", (scratch / "events.jsonl").c_str(), 1);
      std::ostringstream quiet;
      PictureFrames frames(window, m, *dir);
      {
        Runner runner(o, out, quiet);
        Errand::Make make;
        if (m.autoplay) make = [&runner, &quiet] { return makeAutoplay(runner.services(), quiet); };
        runner.setAutoplay(std::make_unique<Errand>(make, m.errand ? m.errand() : Errand::Step{}));
        runner.prepare(frames);
        runner.run();
      }
      if (keepSettings.empty())
        unsetenv("HEIST_SETTINGS");
      else
        setenv("HEIST_SETTINGS", keepSettings.c_str(), 1);
      for (auto& t : frames.taken) {
        out << "pictures: " << t.first << ".png (" << m.title << ")\n";
        all.push_back(std::move(t));
      }
      for (const std::string& name : frames.missing())
        missed.push_back(name + " (not reached in " + std::to_string(int(m.seconds)) + " s of " + m.title + ")");
    }
  } catch (const UsageError& e) {
    fs::remove_all(scratch);
    err << "heist: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    fs::remove_all(scratch);
    err << "heist: pictures: " << e.what() << "\n";
    return 1;
  }
  fs::remove_all(scratch);
  const std::string e = writePng(*dir / "contact_sheet.png", contactSheet(all));
  if (!e.empty()) {
    err << "heist: pictures: " << e << "\n";
    return 2;
  }
  out << "pictures: contact_sheet.png, " << all.size() << " pictures in " << dir->string() << "\n";
  for (const std::string& m : missed) err << "heist: pictures: no picture of " << m << "\n";
  return missed.empty() ? 0 : 1;
}

}  // namespace heist
