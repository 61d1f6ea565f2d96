#include "platform/tools/tools_panel.h"

#include <algorithm>
#include <string>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include "platform/render/gl/renderer.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene.h"
#include "platform/scene/services.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "platform/tools/inspector.h"

namespace heist {

ToolsPanel::ToolsPanel(SDL_Window* window, SDL_GLContext context) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the game
  ImGui::StyleColorsDark();
  if (window == nullptr) return;
  ImGui_ImplSDL2_InitForOpenGL(window, context);
  ImGui_ImplOpenGL3_Init(gl::contextIsES() ? "#version 300 es" : "#version 330 core");
  hasBackend_ = true;
}

ToolsPanel::~ToolsPanel() {
  if (hasBackend_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext();
}

bool ToolsPanel::handle(const SDL_Event& event) {
  if (!visible_ || !hasBackend_) return false;
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

// An object that carries a behaviour, picked from a list (the first one until another is picked), and every
// field of its components as the scene file would write it, with the unit and range its kind gives.
void ToolsPanel::inspector(Scene& scene) {
  const std::vector<std::string> objects = inspectableObjects(scene);
  if (objects.empty()) {
    ImGui::TextWrapped("no object in this scene carries a behaviour");
    return;
  }
  if (std::find(objects.begin(), objects.end(), selected_) == objects.end()) selected_ = objects.front();
  // The list as wide as the panel leaves beside its label: a long path is cut inside the list's frame.
  const float label = ImGui::CalcTextSize("object").x + ImGui::GetStyle().ItemInnerSpacing.x;
  ImGui::SetNextItemWidth(std::max(40.0f, ImGui::GetContentRegionAvail().x - label));
  if (ImGui::BeginCombo("object", selected_.c_str())) {
    for (const std::string& path : objects)
      if (ImGui::Selectable(path.c_str(), path == selected_)) selected_ = path;
    ImGui::EndCombo();
  }
  const GameObject* object = scene.findPath(selected_);
  if (object == nullptr) return;
  for (const InspectedComponent& c : inspect(*object)) {
    ImGui::PushID(&c);
    if (ImGui::CollapsingHeader(c.kind.c_str(), c.behaviour ? ImGuiTreeNodeFlags_DefaultOpen : 0)) {
      for (const InspectedField& f : c.fields) {
        if (f.hint.empty())
          ImGui::TextWrapped("%s = %s", f.name.c_str(), f.value.c_str());
        else
          ImGui::TextWrapped("%s = %s  (%s)", f.name.c_str(), f.value.c_str(), f.hint.c_str());
      }
    }
    ImGui::PopID();
  }
}

void ToolsPanel::draw(Scene& scene, Services& services, const gl::FrameStats& stats) {
  if (!visible_ || !hasBackend_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  layout(scene, services, stats);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ToolsPanel::layout(Scene& scene, Services& services, const gl::FrameStats& stats) {
  // The panel spans the phone's width less a margin, so its lines wrap inside it rather than run off.
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const float margin = 10.0f, width = std::max(160.0f, screen.x - 2 * margin);
  ImGui::SetNextWindowPos(ImVec2(margin, margin), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(width, std::min(420.0f, screen.y - 2 * margin)), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(160, 120), ImVec2(std::max(160.0f, screen.x - 2 * margin), std::max(120.0f, screen.y - 2 * margin)));
  if (ImGui::Begin(kTitle)) {
    if (ImGui::Button("Delete Save")) {
      if (deleteSave) {
        deleteSave();
        status_ = "saved progress deleted";
      } else if (services.store) {
        services.store->deleteAll();
        status_ = "saved progress deleted";
      } else {
        status_ = "no saved progress is open";
      }
    }
    // Beside it when there is room, else below.
    const float checkbox =
        ImGui::CalcTextSize("Debug drawing").x + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
    if (ImGui::GetContentRegionAvail().x - ImGui::GetItemRectSize().x - ImGui::GetStyle().ItemSpacing.x >= checkbox)
      ImGui::SameLine();
    ImGui::Checkbox("Debug drawing", &services.debugDraw);
    if (saveRecording && ImGui::Button("Save recording")) status_ = saveRecording();
    // Wrapped lines break inside a word too long for a line of its own (a path), so none runs off.
    if (!status_.empty()) ImGui::TextWrapped("%s", status_.c_str());
    ImGui::Separator();
    const GameTime& t = scene.time();
    ImGui::TextWrapped("scene %s  time %.2f s  frame %llu", scene.name().c_str(), t.time,
                       static_cast<unsigned long long>(t.frameCount));
    ImGui::TextWrapped("draw calls %d  pieces %d  shadow casters %d  ui quads %d", stats.drawCalls, stats.instances,
                       stats.shadowCasters, stats.uiQuads);
    ImGui::Separator();
    inspector(scene);
  }
  ImGui::End();
}

}  // namespace heist
