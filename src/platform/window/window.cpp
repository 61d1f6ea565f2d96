#include "platform/window/window.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/render/debug_draw.h"
#include "platform/scene/services.h"
#include "platform/tools/tools_panel.h"
#include "platform/ui/ui_system.h"
#include "platform/window/pointer_pick.h"
#include "platform/window/scene_picture.h"

namespace heist {

Window::Window(const WindowOptions& options) : offscreen_(options.offscreen), gles_(options.gles) {
  // A phone's context: on Mesa, exactly OpenGL ES 3.0 rather than the newest ES it offers, so what the
  // game draws is what a 3.0 phone can (it takes effect before the process's first context).
  if (gles_) setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
  if (offscreen_) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    // Only the display systems the environment names: probing the others prints their complaints.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland)
      SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && *x11 ? "wayland,x11" : "wayland");
    else if (x11 && *x11)
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  // A finger makes mouse events as well (marked SDL_TOUCH_MOUSEID, dropped below); the mouse must not
  // make touches, or a click would count twice.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("window: no video device (SDL: ") + SDL_GetError() + ")");
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!offscreen_ && (driver == "offscreen" || driver == "dummy")) {
    // SDL fell back to a driver with nothing to show on: there is no display to open a window on.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("no display could be opened (SDL found only its \"" + driver + "\" video driver)");
  }
  offscreen_ = driver == "offscreen";
  // The attributes are SDL's globals: set every one, so a context asked for earlier leaves nothing behind.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (offscreen_) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (window_ == nullptr) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("window: cannot open a " + std::to_string(options.width) + "x" +
                             std::to_string(options.height) + " window (SDL: " + why + ")");
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error(std::string("window: no ") + (gles_ ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                             " context (SDL: " + why + ")");
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (!offscreen_) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  try {
    renderer_ = std::make_unique<gl::Renderer>();
    target_ = std::make_unique<OffscreenTarget>(options.samples);
    if (options.tools) tools_ = std::make_unique<ToolsPanel>(window_, context_);
  } catch (...) {
    renderer_.reset();
    target_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw;
  }
  updateSize();
  connectPointer(pointer_,
                 {[this] { return scene_; }, [this] { return ads_; }, [this] { return Vec2(drawW_, drawH_); }});
}

Window::~Window() {
  SDL_GL_MakeCurrent(window_, context_);
  tools_.reset();
  target_.reset();
  renderer_.reset();
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* Window::videoDriver() const { return SDL_GetCurrentVideoDriver(); }

void Window::updateSize() {
  SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
  if (drawW_ <= 0 || drawH_ <= 0) SDL_GetWindowSize(window_, &drawW_, &drawH_);
  pointer_.pixelsPerUnit = std::min(drawW_ / 1080.0f, drawH_ / 1920.0f);
}

Vec2 Window::toPixels(int x, int y) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return Vec2(x, y);
  return Vec2(x * float(drawW_) / w, y * float(drawH_) / h);
}

bool Window::pollEvents(Scene* scene, Services& services) {
  scene_ = scene;
  ads_ = services.ads;
  updateSize();
  if (scene_)
    if (UISystem* ui = UISystem::of(*scene_)) ui->setScreen(Vec2(drawW_, drawH_));
  bool open = true;
  SDL_Event e;
  using Src = PointerDevice::Source;
  while (SDL_PollEvent(&e)) {
    if (tools_ && tools_->handle(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F1 && tools_ && !e.key.repeat) tools_->toggle();
        // Keys the game may bind (the robber jumps on Space), by SDL's name for them.
        else if (!e.key.repeat && services.input)
          services.input->pressKey(SDL_GetKeyName(e.key.keysym.sym));
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pointer_.cancel();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateSize();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT)
          pointer_.press(toPixels(e.button.x, e.button.y), Src::Mouse, 0, e.button.which == SDL_TOUCH_MOUSEID);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          pointer_.release(toPixels(e.button.x, e.button.y), Src::Mouse, 0, e.button.which == SDL_TOUCH_MOUSEID);
        break;
      case SDL_MOUSEMOTION:
        pointer_.move(toPixels(e.motion.x, e.motion.y), Src::Mouse, 0, e.motion.which == SDL_TOUCH_MOUSEID);
        break;
      case SDL_FINGERDOWN:
        pointer_.press(Vec2(e.tfinger.x * drawW_, e.tfinger.y * drawH_), Src::Touch, long(e.tfinger.fingerId));
        break;
      case SDL_FINGERUP:
        pointer_.release(Vec2(e.tfinger.x * drawW_, e.tfinger.y * drawH_), Src::Touch, long(e.tfinger.fingerId));
        break;
      case SDL_FINGERMOTION:
        pointer_.move(Vec2(e.tfinger.x * drawW_, e.tfinger.y * drawH_), Src::Touch, long(e.tfinger.fingerId));
        break;
      default:
        break;
    }
  }
  (void)services;
  return open;
}

gl::FrameStats Window::drawFrame(Scene& scene, Services& services, gl::PassTimes* times) {
  SDL_GL_MakeCurrent(window_, context_);
  updateSize();
  target_->bind(drawW_, drawH_);
  DebugDraw debug;
  gl::RenderOptions options = scenePictureOptions(scene, pointer_, services, debug);
  options.times = times;
  // The world multisampled, resolved into the picture, then the interface and the tools panel straight into
  // the picture: their shapes and text smooth their own edges, so they need no samples of their own.
  lastStats_ = renderer_->drawWorld(scene, drawW_, drawH_, options);
  const auto since = std::chrono::steady_clock::now();
  target_->resolve();
  if (times) {
    glFinish();
    times->resolve += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
  }
  renderer_->drawInterface(scene, drawW_, drawH_, options, lastStats_);
  if (offscreen_) {
    // Offscreen the panel goes into the picture itself (screenshots of the tools).
    if (tools_) tools_->draw(scene, services, lastStats_);
  } else {
    target_->blitToScreen();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (tools_) tools_->draw(scene, services, lastStats_);
    SDL_GL_SwapWindow(window_);
  }
  return lastStats_;
}

Pixels Window::capture() {
  SDL_GL_MakeCurrent(window_, context_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_->framebuffer());
  return readFramebuffer(target_->width(), target_->height());
}

std::string Window::screenshot(const std::filesystem::path& file) { return writePng(file, capture()); }

}  // namespace heist
