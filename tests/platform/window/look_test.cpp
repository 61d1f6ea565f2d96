// The look of the picture: edges smoothed by multisampling, soft shadow edges, the OpenGL ES 3.0 context a
// phone has drawing what the desktop context draws, and the picture set written by one command.
#include <cstdio>
#include <fstream>

#include "offscreen_fixture.h"
#include "platform/render/gl/gl.h"

namespace heist::test {
namespace {

// Along rows: the steps where neighbouring pixels jump in colour, and the pixels an edge passes through in
// between (unlike both neighbours, which are unlike each other). A jagged edge is all steps; a smoothed one
// goes through in-between colours.
struct EdgeCount {
  int steps = 0, between = 0;
};
EdgeCount edges(const Pixels& p) {
  EdgeCount n;
  for (int y = 0; y < p.height; ++y)
    for (int x = 1; x + 1 < p.width; ++x) {
      const uint8_t *l = p.at(x - 1, y), *m = p.at(x, y), *r = p.at(x + 1, y);
      n.steps += colourDistance(m, r[0], r[1], r[2]) > 90;
      n.between += colourDistance(l, r[0], r[1], r[2]) > 90 && colourDistance(m, l[0], l[1], l[2]) > 25 &&
                   colourDistance(m, r[0], r[1], r[2]) > 25;
    }
  return n;
}

class Look : public OffscreenFixture {
 protected:
  std::unique_ptr<Window> another(bool gles, int samples) {
    WindowOptions o;
    o.offscreen = true;
    o.width = 540;
    o.height = 960;
    o.gles = gles;
    o.samples = samples;
    o.tools = false;
    return std::make_unique<Window>(o);
  }
  Pixels drawIn(Window& w) {
    w.drawFrame(*scenes.current(), services);
    return w.capture();
  }
};

TEST_F(Look, MultisamplingSmoothsTheEdges) {
  if (window->samples() == 0) GTEST_SKIP() << "this GL offers no multisampling";
  EXPECT_GE(window->samples(), 4);
  load("town.json");
  frames(30);
  std::unique_ptr<Window> plain = another(false, 0);
  ASSERT_EQ(plain->samples(), 0);
  Pixels smooth = shoot("edges_multisampled");
  Pixels jagged = drawIn(*plain);
  writePng(artefactDir() / "edges_plain.png", jagged);
  // The same picture: the multisampled one differs only along edges.
  long total = 0;
  for (size_t i = 0; i < smooth.rgba.size(); i += 4)
    total += colourDistance(&smooth.rgba[i], jagged.rgba[i], jagged.rgba[i + 1], jagged.rgba[i + 2]);
  EXPECT_LT(double(total) / (smooth.width * smooth.height), 6.0);
  // Its edges pass through in-between colours, and jump less.
  const EdgeCount a = edges(smooth), b = edges(jagged);
  EXPECT_GT(b.steps, 500) << "the town has edges to smooth";
  EXPECT_GT(a.between, b.between * 1.6) << a.between << " in-between pixels multisampled, " << b.between << " without";
  EXPECT_LT(a.steps, b.steps) << a.steps << " steps multisampled, " << b.steps << " without";
}

// A phone's context (OpenGL ES 3) draws the town as the desktop context does, to within a few levels.
// (The pin to exactly 3.0 takes hold before a process's first context: gles_test.cpp checks it alone.)
TEST_F(Look, TheESContextDrawsWhatTheDesktopContextDraws) {
  std::unique_ptr<Window> es;
  try {
    es = another(true, 4);
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no OpenGL ES 3 context here: " << e.what();
  }
  EXPECT_TRUE(es->gles());
  load("town.json");
  frames(30);
  Pixels phone = drawIn(*es);
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_NE(version.find("OpenGL ES 3."), std::string::npos) << version;
  writePng(artefactDir() / "town_gles.png", phone);
  Pixels desktop = shoot("town_desktop");
  ASSERT_EQ(phone.width, desktop.width);
  long total = 0;
  int far = 0;
  for (size_t i = 0; i < phone.rgba.size(); i += 4) {
    const int d = colourDistance(&phone.rgba[i], desktop.rgba[i], desktop.rgba[i + 1], desktop.rgba[i + 2]);
    total += d;
    far += d > 30;
  }
  const int pixels = phone.width * phone.height;
  EXPECT_LT(double(total) / pixels, 3.0) << "mean difference, summed over red, green and blue";
  EXPECT_LT(far, pixels / 100) << "pixels more than 10 levels a channel apart";
  EXPECT_TRUE(looksDrawn(phone));
}

// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), 24);
  if (!in) return {0, 0};
  auto word = [&](int at) { return int(h[at]) << 24 | int(h[at + 1]) << 16 | int(h[at + 2]) << 8 | int(h[at + 3]); };
  return {word(16), word(20)};
}

// "heist pictures DIR" plays the island to each of its moments and writes one picture of each at the
// phone's 540 x 960, and a contact sheet of them.
TEST(Pictures, OneCommandWritesEveryMomentAndAContactSheet) {
  const char* bin = std::getenv("HEIST_BIN");
  if (bin == nullptr) GTEST_SKIP() << "HEIST_BIN is not set: run through ctest";
  const auto dir = std::filesystem::temp_directory_path() / ("heist_pictures_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string cmd = std::string(bin) + " pictures " + dir.string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) output += buf;
  const int rc = pclose(p);
  const bool levels = std::filesystem::exists(std::filesystem::path(HEIST_SOURCE_DIR) / "content/scenes/levels.json");
  std::vector<std::string> names = {"start",         "carrying", "countdown",   "police", "prompt",
                                    "purchase_menu", "finish",   "lose",        "gate",   "renewed_world",
                                    "car_mode",      "consent",  "interstitial"};
  if (levels) names.push_back("levels");
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    EXPECT_EQ(pngSize(dir / (n + ".png")), std::make_pair(540, 960)) << output;
  }
  const auto [w, h] = pngSize(dir / "contact_sheet.png");
  EXPECT_GT(w, 540);
  EXPECT_GT(h, 320 * 2);
  // Success only when every moment was reached.
  if (levels)
    EXPECT_EQ(WEXITSTATUS(rc), 0) << output;
  else
    EXPECT_NE(output.find("no picture of levels"), std::string::npos) << output;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace heist::test
