// Framebuffers the renderer draws into instead of the window, and reading pixels back.
//
// Colour textures the passes read (the scene image, the glow pyramid), the scene image with its
// multisampled twin, and a fixed-size target for drawing without a window (screenshots, tests).
//
// All of them need the GL context current when made, resized and destroyed.
#pragma once

#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/ImageIo.h"

namespace desktop {

// An RGBA8 texture, clamped at the edges, with `filter` for both minifying and magnifying.
GLuint MakeColorTexture(int width, int height, GLenum filter);

// A framebuffer whose colour is a linear-filtered RGBA8 texture. Plain data: whoever makes one
// releases it.
struct RenderTarget {
  GLuint fbo = 0, texture = 0;
  int width = 0, height = 0;
};
// At least 1 x 1.
RenderTarget MakeRenderTarget(int width, int height);
// Deletes both objects and empties `target`.
void ReleaseRenderTarget(RenderTarget& target);

// The scene image, kept in a texture for the passes that read it (with depth). With
// multisampling the scene is drawn into a multisampled framebuffer and resolved into the image.
class SceneTarget {
 public:
  explicit SceneTarget(GlRenderContext& context) : context_(context) {}
  ~SceneTarget() { Ensure(0, 0, 0); }
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  // Makes the image `width` x `height` with `samples`-fold multisampling (0: none), or keeps
  // it when nothing changed; 0 x 0 releases everything. A driver that refuses the multisampled
  // framebuffer leaves it out (logged once).
  void Ensure(int width, int height, int samples);

  GLuint ImageFbo() const { return image_.fbo; }
  GLuint ImageTexture() const { return image_.texture; }
  // The multisampled framebuffer; 0 without multisampling.
  GLuint MultisampledFbo() const { return msaaFbo_; }

 private:
  GlRenderContext& context_;
  RenderTarget image_;
  GLuint imageDepth_ = 0;
  GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  int samples_ = 0;
};

// An RGBA8 colour framebuffer with depth, of a fixed size, for drawing without a window.
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  // False when the driver cannot make one of this size.
  bool Create(int width, int height);
  GLuint Fbo() const { return fbo_; }

 private:
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

// The pixels of a framebuffer, rows from the top down. Call before the window's swap when
// reading the window's own framebuffer (0).
ImageRgba ReadFramebufferPixels(GLuint fbo, int width, int height);

}  // namespace desktop
