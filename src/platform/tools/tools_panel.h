// The developer's tools panel over the game (F1): deletes the saved progress, switches debug drawing,
// and shows the round's state (the clock, the frame's figures, and the fields of an object picked from those
// that carry a behaviour). Dear ImGui
// with its SDL2 and OpenGL3 back ends. Owned by the window; lives inside its GL context.
#pragma once

#include <functional>
#include <string>

#include <SDL2/SDL.h>

namespace heist {

class Scene;
struct Services;
namespace gl {
struct FrameStats;
}

class ToolsPanel {
 public:
  // With no window the panel has no back end: it lays itself out (layout()) but draws nothing.
  ToolsPanel(SDL_Window* window, SDL_GLContext context);
  ~ToolsPanel();
  ToolsPanel(const ToolsPanel&) = delete;
  ToolsPanel& operator=(const ToolsPanel&) = delete;

  bool visible() const { return visible_; }
  void toggle() { visible_ = !visible_; }
  // Gives the panel the event; true when the panel used it (the game should not see it).
  bool handle(const SDL_Event& event);
  // Draws over what the frame drew.
  void draw(Scene& scene, Services& services, const gl::FrameStats& stats);
  // The panel's window and everything in it, for one frame of the panel's own (between ImGui's NewFrame
  // and Render): what draw() draws.
  void layout(Scene& scene, Services& services, const gl::FrameStats& stats);
  // The object the inspector looks into, by path (one that carries a behaviour; another is ignored).
  void select(std::string path) { selected_ = std::move(path); }
  static constexpr const char* kTitle = "Tools (F1)";

  // What a button press did, for the panel's status line.
  const char* status() const { return status_.c_str(); }

  // Save recording: writes the session so far (with the progress it started from) and says where. Without
  // it the button is not shown.
  std::function<std::string()> saveRecording;
  // Delete Save, done by the program between frames (so that a recording has it at a frame's start). Without
  // it the panel deletes at once.
  std::function<void()> deleteSave;

 private:
  void inspector(Scene& scene);
  bool hasBackend_ = false;
  bool visible_ = false;
  std::string status_;
  std::string selected_;  // the path of the object looked into
};

}  // namespace heist
