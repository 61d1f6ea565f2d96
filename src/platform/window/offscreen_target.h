// A framebuffer the game draws into before it reaches the screen: its size is the picture's, so a
// screenshot reads exactly what was drawn, in a window or with no display at all. Owned by the window.
#pragma once

#include "platform/render/gl/gl.h"

namespace heist {

class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  // Makes (or remakes, on a new size) and binds it for drawing.
  void bind(int width, int height);
  // Copies the picture onto the window's own framebuffer.
  void blitToScreen() const;
  GLuint framebuffer() const { return fbo_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace heist
