// The game's window: an SDL2 window in phone proportions with an OpenGL 3.3 core context (or, asked for,
// an OpenGL ES 3.0 one as phones have), the renderer,
// the pointer device fed from touches and the left mouse button, and the tools panel. With SDL's
// offscreen video driver the same window draws with no display (headless screenshots). Owned by the
// program's frame source; one per process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "platform/input/pointer.h"
#include "platform/render/gl/renderer.h"
#include "platform/window/offscreen_target.h"
#include "platform/window/png.h"

namespace heist {

class Scene;
struct Services;
class ToolsPanel;
class AdsSdk;

struct WindowOptions {
  // Window size in screen units; portrait, the proportions of the 1080 x 1920 reference layout.
  int width = 540;
  int height = 960;
  bool offscreen = false;  // draw with SDL's offscreen driver: no display needed
  bool vsync = true;
  bool tools = true;  // the tools panel can be opened (F1)
  bool gles = false;  // an OpenGL ES 3.0 context in place of desktop OpenGL 3.3 core
  int samples = 4;    // multisampling of the game's picture (smooth edges); 0 for none
  std::string title = "Island Heist";
};

class Window {
 public:
  // Opens the window and its GL context, and makes the renderer. Throws std::runtime_error with what
  // failed (no display, no GL 3.3 or ES 3.0 context, a shader that does not compile); the caller then runs
  // headless.
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Reads every pending event: pointer, keys, resizing, closing. False once the player closed the window.
  bool pollEvents(Scene* scene, Services& services);
  // Hands the pointer to Input (once a frame, before its hooks).
  void feedInput(Input& input) { pointer_.feed(input); }
  // Draws the scene into the picture, then shows it (tools panel over it) unless offscreen.
  // `times`, when given, gets each part of the frame timed into it (measuring only: it stalls the GL).
  gl::FrameStats drawFrame(Scene& scene, Services& services, gl::PassTimes* times = nullptr);
  // The last picture drawn.
  Pixels capture();
  std::string screenshot(const std::filesystem::path& file);

  int pixelWidth() const { return drawW_; }
  int pixelHeight() const { return drawH_; }
  bool offscreen() const { return offscreen_; }
  PointerDevice& pointer() { return pointer_; }
  gl::Renderer& renderer() { return *renderer_; }
  ToolsPanel* tools() { return tools_.get(); }
  SDL_Window* sdl() { return window_; }
  const char* videoDriver() const;
  bool gles() const { return gles_; }
  int samples() const { return target_->samples(); }

 private:
  void updateSize();
  Vec2 toPixels(int x, int y) const;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool offscreen_ = false;
  bool gles_ = false;
  int drawW_ = 0, drawH_ = 0;
  PointerDevice pointer_;
  Scene* scene_ = nullptr;  // the scene the pointer picks in (the one last polled for)
  AdsSdk* ads_ = nullptr;   // the SDK whose ads the screen may draw (the one last polled for)
  std::unique_ptr<gl::Renderer> renderer_;
  std::unique_ptr<OffscreenTarget> target_;
  std::unique_ptr<ToolsPanel> tools_;
  gl::FrameStats lastStats_;
};

}  // namespace heist
