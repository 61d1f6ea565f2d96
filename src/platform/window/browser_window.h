// The game's window in a browser page: the page's canvas (#canvas) with a WebGL 2 context, its backing store
// kept at the canvas's CSS size times the device's pixel ratio, the pointer device fed from touches and the
// mouse, and the renderer. Owned by the page's frame source; one per page.
#pragma once

#include <memory>
#include <string>

#include "platform/input/pointer.h"
#include "platform/render/gl/renderer.h"

namespace heist {

class Scene;
struct Services;

class BrowserWindow {
 public:
  // Makes the WebGL 2 context and the renderer, and listens to the canvas. Throws std::runtime_error with
  // what failed (no WebGL 2, a shader that does not compile).
  explicit BrowserWindow(Services& services);
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // Follows the canvas's size on the page; call before the frame.
  void updateSize();
  void feedInput(Input& input) { pointer_.feed(input); }
  gl::FrameStats draw(Scene& scene);

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  // The page went out of sight (another tab, the phone locked): a finger on it is let go.
  bool hiddenSinceLastFrame();

  // --- The page's events (html5.h callbacks). ---
  void pointerDown(double clientX, double clientY, PointerDevice::Source source, long finger);
  void pointerMove(double clientX, double clientY, PointerDevice::Source source, long finger);
  void pointerUp(double clientX, double clientY, PointerDevice::Source source, long finger);
  void pointerCancel() { pointer_.cancel(); }
  void keyPressed(const std::string& name);
  void pageHidden();

 private:
  Vec2 toPixels(double clientX, double clientY) const;
  Scene* scene() const;

  Services& services_;
  int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
  int width_ = 0, height_ = 0;
  double left_ = 0, top_ = 0, cssWidth_ = 1, cssHeight_ = 1;  // the canvas on the page, CSS pixels
  bool hidden_ = false;
  PointerDevice pointer_;
  std::unique_ptr<gl::Renderer> renderer_;
};

}  // namespace heist
