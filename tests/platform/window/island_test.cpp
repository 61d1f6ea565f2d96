// Pictures of the game's own island, drawn offscreen: the start of the game with its money counter. Skipped
// with the reason while the island's content has no camera to show it with.
#include <sstream>

#include "offscreen_fixture.h"
#include "platform/render/camera.h"
#include "platform/store/save_store.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"

namespace heist::testing {
namespace {

class Island : public OffscreenFixture {
 protected:
  void SetUp() override {
    OffscreenFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir = std::filesystem::temp_directory_path() / ("heist_island_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    store = SaveStore::open(dir / "progress.db", log);
    services.store = store.get();
  }
  void TearDown() override {
    // The island ends while the saved progress it reaches is still open.
    scenes.adopt(std::make_unique<Scene>(services, "empty"));
    services.store = nullptr;
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  std::ostringstream log;
  std::unique_ptr<SaveStore> store;
};

TEST_F(Island, StartShowsTheIslandAndTheMoneyCounter) {
  const auto file = std::filesystem::path(HEIST_SOURCE_DIR) / "content/scenes/island.json";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "content/scenes/island.json has not landed yet";
  scenes.adopt(loadSceneFile(file, services));
  frames(30);
  Scene& s = *scenes.current();
  if (Camera::main(s) == nullptr) GTEST_SKIP() << "the island has no Camera component yet (the follow camera's thiscam)";
  Pixels p = shoot("island_start");
  EXPECT_TRUE(looksDrawn(p));
  UIText* money = nullptr;
  for (UIText* t : s.findAll<UIText>())
    if (!t->text().empty() && t->text().back() == '$' && t->shown()) money = t;
  ASSERT_NE(money, nullptr) << "no shown label ending in \"$\"";
  const ScreenRect r = UISystem::of(s)->rectOf(*money);
  int white = 0, all = 0;
  for (int y = std::max(0, int(r.min.y)); y < std::min(p.height, int(r.max.y)); ++y)
    for (int x = std::max(0, int(r.min.x)); x < std::min(p.width, int(r.max.x)); ++x, ++all)
      white += colourDistance(p.at(x, y), 255, 255, 255) < 60;
  EXPECT_GT(white, all / 50) << "the money counter's glyphs";
}

}  // namespace
}  // namespace heist::testing
