// The browser build only (the web preset); empty in the desktop build.
// The JavaScript in EM_JS and EM_ASM is not C++, and the formatter would break it (`!==`), so it stays as written.
// clang-format off
#ifdef __EMSCRIPTEN__

#include "platform/window/browser_window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/render/debug_draw.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/ui/ui_system.h"
#include "platform/window/pointer_pick.h"
#include "platform/window/scene_picture.h"

namespace heist {

namespace {

constexpr const char* kCanvas = "#canvas";

// The canvas's box on the page, CSS pixels: left, top, width, height.
EM_JS(void, heist_canvas_box, (double* box), {
  var canvas = Module.canvas || document.getElementById("canvas");
  var r = canvas.getBoundingClientRect();
  HEAPF64[box >> 3] = r.left;
  HEAPF64[(box >> 3) + 1] = r.top;
  HEAPF64[(box >> 3) + 2] = r.width;
  HEAPF64[(box >> 3) + 3] = r.height;
});

using Src = PointerDevice::Source;

// A touch screen gives fingers; the first one down is the pointer (PointerDevice ignores the others).
// Returning true stops the browser from scrolling and from making mouse events out of the touch.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
  auto* w = static_cast<BrowserWindow*>(data);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART: w->pointerDown(t.clientX, t.clientY, Src::Touch, t.identifier); break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE: w->pointerMove(t.clientX, t.clientY, Src::Touch, t.identifier); break;
      case EMSCRIPTEN_EVENT_TOUCHEND: w->pointerUp(t.clientX, t.clientY, Src::Touch, t.identifier); break;
      case EMSCRIPTEN_EVENT_TOUCHCANCEL: w->pointerCancel(); break;
      default: break;
    }
  }
  return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
  auto* w = static_cast<BrowserWindow*>(data);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    w->pointerMove(e->clientX, e->clientY, Src::Mouse, 0);
    return EM_FALSE;
  }
  if (e->button != 0) return EM_FALSE;  // the left button is the finger
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) w->pointerDown(e->clientX, e->clientY, Src::Mouse, 0);
  if (type == EMSCRIPTEN_EVENT_MOUSEUP) w->pointerUp(e->clientX, e->clientY, Src::Mouse, 0);
  return EM_TRUE;
}

// A key by the name the desktop's window gives it (SDL's key names: "Space", "Return", "A", "Left"), so the
// game binds keys once (the robber jumps on Space).
std::string keyName(const EmscriptenKeyboardEvent& e) {
  const std::string code = e.code;
  if (code == "Space") return "Space";
  if (code == "Enter" || code == "NumpadEnter") return "Return";
  if (code == "Escape") return "Escape";
  if (code.rfind("Arrow", 0) == 0) return code.substr(5);
  if (code.size() == 4 && code.rfind("Key", 0) == 0) return code.substr(3);
  if (code.size() == 6 && code.rfind("Digit", 0) == 0) return code.substr(5);
  return {};
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* data) {
  if (e->repeat) return EM_FALSE;
  const std::string name = keyName(*e);
  if (name.empty()) return EM_FALSE;
  static_cast<BrowserWindow*>(data)->keyPressed(name);
  return name == "Space";  // the page must not scroll
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
  if (e->hidden) static_cast<BrowserWindow*>(data)->pageHidden();
  return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* data) {
  static_cast<BrowserWindow*>(data)->pointerCancel();
  return EM_FALSE;
}

}  // namespace

BrowserWindow::BrowserWindow(Services& services) : services_(services) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_TRUE;
  attrs.antialias = EM_TRUE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attrs);
  if (context <= 0)
    throw std::runtime_error("this browser gives the page no WebGL 2 context (error " + std::to_string(context) + ")");
  context_ = static_cast<int>(context);
  emscripten_webgl_make_context_current(context);
  updateSize();
  renderer_ = std::make_unique<gl::Renderer>();

  connectPointer(pointer_, {[this] { return scene(); }, [this] { return services_.ads; },
                            [this] { return Vec2(width_, height_); }});

  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
  // Moves and the release are heard on the whole page: a drag may leave the canvas.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onBlur);
}

BrowserWindow::~BrowserWindow() {
  emscripten_html5_remove_all_event_listeners();
  renderer_.reset();
  emscripten_webgl_destroy_context(context_);
}

Scene* BrowserWindow::scene() const { return services_.scenes ? services_.scenes->current() : nullptr; }

void BrowserWindow::updateSize() {
  double box[4] = {0, 0, 0, 0};
  heist_canvas_box(box);
  left_ = box[0];
  top_ = box[1];
  cssWidth_ = std::max(1.0, box[2]);
  cssHeight_ = std::max(1.0, box[3]);
  // Drawn at the device's own pixels: a phone's 3x screen gets a sharp picture.
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.5, 4.0);
  const int w = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
  if (w != width_ || h != height_) {
    emscripten_set_canvas_element_size(kCanvas, w, h);
    width_ = w;
    height_ = h;
  }
  pointer_.pixelsPerUnit = std::min(width_ / 1080.0f, height_ / 1920.0f);
  if (Scene* s = scene())
    if (UISystem* ui = UISystem::of(*s)) ui->setScreen(Vec2(width_, height_));
}

Vec2 BrowserWindow::toPixels(double clientX, double clientY) const {
  return Vec2(static_cast<float>((clientX - left_) * width_ / cssWidth_),
              static_cast<float>((clientY - top_) * height_ / cssHeight_));
}

void BrowserWindow::pointerDown(double x, double y, Src source, long finger) {
  pointer_.press(toPixels(x, y), source, finger);
}
void BrowserWindow::pointerMove(double x, double y, Src source, long finger) {
  pointer_.move(toPixels(x, y), source, finger);
}
void BrowserWindow::pointerUp(double x, double y, Src source, long finger) {
  pointer_.release(toPixels(x, y), source, finger);
}

void BrowserWindow::keyPressed(const std::string& name) {
  if (services_.input) services_.input->pressKey(name);
}

void BrowserWindow::pageHidden() {
  pointer_.cancel();
  hidden_ = true;
}

bool BrowserWindow::hiddenSinceLastFrame() {
  const bool was = hidden_;
  hidden_ = false;
  return was;
}

gl::FrameStats BrowserWindow::draw(Scene& scene) {
  emscripten_webgl_make_context_current(context_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  DebugDraw debug;
  return renderer_->draw(scene, width_, height_, scenePictureOptions(scene, pointer_, services_, debug));
}

}  // namespace heist

#endif  // __EMSCRIPTEN__
