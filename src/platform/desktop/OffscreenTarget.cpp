// Framebuffers for the scene image, the post passes and drawing without a window; read-back.
#include "platform/desktop/OffscreenTarget.h"

#include <algorithm>

namespace desktop {

GLuint MakeColorTexture(int width, int height, GLenum filter) {
  GLuint t = 0;
  gl.GenTextures(1, &t);
  gl.BindTexture(GL_TEXTURE_2D, t);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

RenderTarget MakeRenderTarget(int width, int height) {
  RenderTarget t;
  t.width = std::max(1, width);
  t.height = std::max(1, height);
  t.texture = MakeColorTexture(t.width, t.height, GL_LINEAR);
  gl.GenFramebuffers(1, &t.fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
  return t;
}

void ReleaseRenderTarget(RenderTarget& target) {
  if (target.fbo) gl.DeleteFramebuffers(1, &target.fbo);
  if (target.texture) gl.DeleteTextures(1, &target.texture);
  target = {};
}

// --- scene image ---

void SceneTarget::Ensure(int width, int height, int samples) {
  if (width == image_.width && height == image_.height && samples == samples_ && (image_.fbo || width == 0)) return;
  if (image_.fbo) gl.DeleteFramebuffers(1, &image_.fbo);
  if (image_.texture) gl.DeleteTextures(1, &image_.texture);
  if (imageDepth_) gl.DeleteRenderbuffers(1, &imageDepth_);
  if (msaaFbo_) gl.DeleteFramebuffers(1, &msaaFbo_);
  if (msaaColor_) gl.DeleteRenderbuffers(1, &msaaColor_);
  if (msaaDepth_) gl.DeleteRenderbuffers(1, &msaaDepth_);
  image_ = {};
  imageDepth_ = msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
  samples_ = samples;
  if (width <= 0 || height <= 0) return;

  image_.width = width;
  image_.height = height;
  image_.texture = MakeColorTexture(width, height, GL_LINEAR);
  gl.GenFramebuffers(1, &image_.fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, image_.fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image_.texture, 0);
  gl.GenRenderbuffers(1, &imageDepth_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, imageDepth_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, imageDepth_);

  if (samples > 0) {
    GLint maxSamples = 0;
    gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int n = std::min(samples, static_cast<int>(maxSamples));
    if (n > 0) {
      gl.GenFramebuffers(1, &msaaFbo_);
      gl.BindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
      gl.GenRenderbuffers(1, &msaaColor_);
      gl.BindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
      gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, width, height);
      gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
      gl.GenRenderbuffers(1, &msaaDepth_);
      gl.BindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
      gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, width, height);
      gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
      if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        context_.LogOnce("msaa", "renderer: no multisampled framebuffer; drawing without multisampling");
        gl.DeleteFramebuffers(1, &msaaFbo_);
        gl.DeleteRenderbuffers(1, &msaaColor_);
        gl.DeleteRenderbuffers(1, &msaaDepth_);
        msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
      }
    }
  }
}

// --- drawing without a window ---

OffscreenTarget::~OffscreenTarget() {
  if (fbo_) gl.DeleteFramebuffers(1, &fbo_);
  if (color_) gl.DeleteRenderbuffers(1, &color_);
  if (depth_) gl.DeleteRenderbuffers(1, &depth_);
}

bool OffscreenTarget::Create(int width, int height) {
  gl.GenFramebuffers(1, &fbo_);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl.GenRenderbuffers(1, &color_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, color_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  gl.GenRenderbuffers(1, &depth_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, depth_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  return ok;
}

ImageRgba ReadFramebufferPixels(GLuint fbo, int width, int height) {
  ImageRgba image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  image.FlipRows();
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;  // the image is opaque
  return image;
}

}  // namespace desktop
