/*
 * Keeps a framebuffer with its colour and depth storage, plus a multisampled twin when samples are
 * in use, and moves the drawn pixels between them. A frame goes through bind, drawing, resolve and
 * then blitToScreen; the copy reads the plain picture, so multisampled drawing shows there only
 * after resolve. Storage is made on the first bind and remade when the size changes. The creating,
 * binding and deleting calls, the destructor's included, need the GL context current.
 */
#include "platform/window/offscreen_target.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace heist {

namespace {

void check(const char* what, int width, int height) {
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error(std::string(what) + " of " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels is incomplete (GL status " + std::to_string(status) + ")");
}

GLuint renderbuffer(GLenum format, int samples, int width, int height) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  // A count of 0 takes the plain storage call; a multisampled framebuffer needs the same count on
  // its colour and depth.
  if (samples > 0)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  return rb;
}

}  // namespace

OffscreenTarget::OffscreenTarget(int samples) {
  GLint most = 0;
  if (samples > 0) glGetIntegerv(GL_MAX_SAMPLES, &most);
  // Asking for 16 where the GL offers 4 gives 4; asking for 0 leaves the limit unqueried and gives
  // 0.
  samples_ = std::min(samples, int(most));
  // One sample per pixel smooths nothing, so it takes the plain path and spares the second
  // framebuffer and the resolve.
  if (samples_ == 1) samples_ = 0;
}

OffscreenTarget::~OffscreenTarget() { release(); }

void OffscreenTarget::release() {
  GLuint fbos[] = {picture_, msFbo_};
  GLuint rbs[] = {colour_, depth_, msColour_, msDepth_};
  for (GLuint f : fbos)
    if (f) glDeleteFramebuffers(1, &f);
  for (GLuint r : rbs)
    if (r) glDeleteRenderbuffers(1, &r);
  // Zeroed names keep a second release from deleting again, and a zero draw_ makes the next bind
  // rebuild.
  picture_ = colour_ = depth_ = msFbo_ = msColour_ = msDepth_ = draw_ = 0;
}

void OffscreenTarget::bind(int width, int height) {
  if (draw_ == 0 || width != width_ || height != height_) {
    release();
    colour_ = renderbuffer(GL_RGBA8, 0, width, height);
    depth_ = renderbuffer(GL_DEPTH24_STENCIL8, 0, width, height);
    glGenFramebuffers(1, &picture_);
    glBindFramebuffer(GL_FRAMEBUFFER, picture_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    check("drawing target", width, height);
    draw_ = picture_;
    if (samples_ > 0) {
      msColour_ = renderbuffer(GL_RGBA8, samples_, width, height);
      msDepth_ = renderbuffer(GL_DEPTH24_STENCIL8, samples_, width, height);
      glGenFramebuffers(1, &msFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColour_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
      check("multisampled drawing target", width, height);
      draw_ = msFbo_;
    }
    width_ = width;
    height_ = height;
  }
  // Bound on every call, since resolve leaves the plain picture bound even when the size is
  // unchanged.
  glBindFramebuffer(GL_FRAMEBUFFER, draw_);
}

void OffscreenTarget::resolve() {
  if (draw_ == 0) return;
  if (samples_ > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, picture_);
    // A multisample resolve must copy the whole picture 1:1, and GLES 3.0 allows only the nearest filter.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, picture_);
}

void OffscreenTarget::blitToScreen() const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, picture_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Framebuffer 0 was bound for the copy; this puts the drawing target back for both reading and
  // drawing.
  glBindFramebuffer(GL_FRAMEBUFFER, draw_);
}

}  // namespace heist
