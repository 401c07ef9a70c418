// The interface pass: the frame's images and text drawn over the finished scene.
//
// Every Image and Text of the frame's canvases, in their drawing order, blended in screen pixels
// (text from a font atlas loaded on first use).
//
// Needs the GL context current whenever it is used and when destroyed.
#pragma once

#include "platform/desktop/FontAtlas.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlFlatBatches.h"
#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/GlTextureCache.h"
#include "platform/desktop/RenderFrame.h"

#include <string>

namespace desktop {

class GlInterfacePass {
 public:
  GlInterfacePass(GlRenderContext& context, GlTextureCache& textures, GlFlatBatches& flat)
      : context_(context), textures_(textures), flat_(flat) {}
  ~GlInterfacePass();
  GlInterfacePass(const GlInterfacePass&) = delete;
  GlInterfacePass& operator=(const GlInterfacePass&) = delete;

  // Draws the frame's interface items into framebuffer `target` (frame.width x frame.height),
  // without depth. Uses the flat stream, which it clears first.
  void Draw(const RenderFrame& frame, GLuint target);

 private:
  // Loads the font (the content's copy, else the system's) and its texture on first call;
  // false, logged once, when there is none.
  bool EnsureFont(const std::string& contentRoot);

  GlRenderContext& context_;
  GlTextureCache& textures_;
  GlFlatBatches& flat_;
  FontAtlas font_;
  GLuint fontTexture_ = 0;
  bool fontTried_ = false;
};

}  // namespace desktop
