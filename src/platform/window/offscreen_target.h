// A framebuffer the game draws into before it reaches the screen: its size is the picture's, so a
// screenshot reads exactly what was drawn, in a window or with no display at all. With samples above 0 it
// is drawn multisampled (smooth edges) and resolved into a plain picture for reading and showing. Owned by
// the window (or a test or benchmark).
#pragma once

#include "platform/render/gl/gl.h"

namespace heist {

class OffscreenTarget {
 public:
  // `samples`: 0 for a plain target; otherwise the samples per pixel asked for, lowered to what the GL
  // offers (a GL with no multisampling gives a plain target). Needs a current GL context.
  explicit OffscreenTarget(int samples = 0);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  // Makes (or remakes, on a new size) and binds it for drawing.
  void bind(int width, int height);
  // Turns the multisampled drawing into the picture (nothing to do for a plain target). Leaves the picture's
  // framebuffer bound for reading.
  void resolve();
  // Copies the resolved picture onto the window's own framebuffer.
  void blitToScreen() const;
  // The framebuffer holding the finished picture (after resolve()): the one to read pixels from.
  GLuint framebuffer() const { return picture_; }
  // The framebuffer drawn into: the multisampled one, or the picture itself.
  GLuint drawFramebuffer() const { return draw_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int samples() const { return samples_; }

 private:
  void release();
  int samples_ = 0;
  GLuint picture_ = 0, colour_ = 0, depth_ = 0;    // the plain picture
  GLuint msFbo_ = 0, msColour_ = 0, msDepth_ = 0;  // the multisampled drawing, when samples_ > 0
  GLuint draw_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace heist
