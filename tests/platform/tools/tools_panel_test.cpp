// The tools panel on a phone's screen, down to the narrowest the panel gets: every line of it, with the
// inspector's fields of every object of the shipped island, stays inside the panel, wrapped rather than
// cut off at its edge.
#include "platform/tools/tools_panel.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "platform/render/gl/renderer.h"
#include "platform/tools/inspector.h"
#include "support/headless_world.h"

namespace heist::test {
namespace {

class ToolsPanelText : public ::testing::TestWithParam<bool> {};

// The shipped island, and a scene whose values are single words too long for a line (a path with no
// spaces), which plain word wrapping would leave running past the edge.
TEST_P(ToolsPanelText, EveryLineStaysInsideThePanelOnAPhone) {
  HeadlessWorld world;
  // Read, not started: the panel looks at the objects as the file sets them up.
  auto read =
      GetParam() ? loadSceneFile(std::filesystem::path(HEIST_SOURCE_DIR) / "content/scenes/island.json", world.services)
                 : loadScene(nlohmann::json::parse(R"({"objects": [
      {"name": "Loader", "components": [{"type": "sceneloader",
       "sceneName": "levels/an/unusually/deep/folder/of/scenes/with/no/spaces/at/all/x"}]},
      {"name": "Another", "components": [{"type": "sceneloader", "sceneName": "s"}]}]})"),
                             "long.json", world.services);
  Scene& scene = *read;
  const std::vector<std::string> objects = inspectableObjects(scene);
  ASSERT_GE(objects.size(), 2u);
  gl::FrameStats stats{123456, 654321, 99999, 88888};
  for (ImVec2 screen : {ImVec2(540, 960), ImVec2(360, 640), ImVec2(200, 400)}) {
    SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
    ToolsPanel panel(nullptr, nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = screen;
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // what a back end would upload
    int checked = 0;
    for (const std::string& path : objects) {
      panel.select(path);
      // Two frames: the second lays out with the scroll bar the first found it needs.
      for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        panel.layout(scene, world.services, stats);
        ImGui::Render();
      }
      const ImGuiWindow* window = ImGui::FindWindowByName(ToolsPanel::kTitle);
      ASSERT_NE(window, nullptr);
      EXPECT_LE(window->Pos.x + window->Size.x, screen.x) << "the panel itself is on the screen";
      EXPECT_LE(window->DC.CursorMaxPos.x, window->WorkRect.Max.x + 1.0f)
          << path << ": a line reaches " << window->DC.CursorMaxPos.x - window->WorkRect.Max.x
          << " pixels past the panel's edge";
      ++checked;
    }
    EXPECT_EQ(checked, int(objects.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ToolsPanelText, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Island" : "LongWords"; });

}  // namespace
}  // namespace heist::test
