// Post-processing: the glow (bloom) pyramid and the composite pass.
//
// Bloom: the image is scaled down by blits to the pyramid's first size (half the frame, a
// quarter at quality 0, one size smaller again in software), its bright part kept, blurred down
// and back up the pyramid, then added onto the image: by the composite pass, by an additive
// full-screen pass, or in software as a grid of vertex-coloured quads at a sixteenth of the size.
// Composite: one full-screen pass per variant of the stages in use (FXAA, sharpen, bloom,
// colour grading, brightness and gamma, colourise, vignette) from the scene image into the target.
//
// Needs the GL context current from Init() on, whenever it is used and when destroyed.
#pragma once

#include "engine/Math.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlFlatBatches.h"
#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/GlShaders.h"
#include "platform/desktop/GlTextureCache.h"
#include "platform/desktop/OffscreenTarget.h"
#include "platform/desktop/RenderFrame.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace desktop {

class GlPostProcess {
 public:
  // The composite variant's bit for bloom.
  static constexpr int kCompositeBloom = 4;

  GlPostProcess(GlRenderContext& context, GlTextureCache& textures, GlFlatBatches& flat)
      : context_(context), textures_(textures), flat_(flat) {}
  ~GlPostProcess();
  GlPostProcess(const GlPostProcess&) = delete;
  GlPostProcess& operator=(const GlPostProcess&) = delete;

  // Builds the bloom programs. False with the driver's message.
  bool Init(std::string& error);

  // Which composite variant the frame needs (one bit a stage, kCompositeBloom for bloom); 0: no
  // composite pass at all.
  static int CompositeKey(const RenderFrame& frame);

  // Builds the glow pyramid from the frame-sized image in framebuffer `source`.
  void RunBloom(const RenderFrame& frame, GLuint source);
  // Adds the pyramid's glow onto framebuffer `target` (frames without a composite pass).
  void AddBloom(const RenderFrame& frame, GLuint target);
  // Draws `sceneTexture` through the frame's composite variant into framebuffer `target`,
  // with the glow from the last RunBloom when the frame has bloom.
  void Composite(const RenderFrame& frame, GLuint sceneTexture, GLuint target);

 private:
  // The pyramid's `levels` from width x height down, and the `steps` halvings that lead to it.
  void EnsureBloomTargets(int width, int height, int levels, int steps);
  static engine::Color BloomColor(const RenderFrame& frame);
  void AddBloomGrid(const RenderFrame& frame, GLuint target);

  GlRenderContext& context_;
  GlTextureCache& textures_;
  GlFlatBatches& flat_;
  ShaderProgram prefilter_, down_, up_, bloomAdd_;
  std::map<int, ShaderProgram> compositePrograms_;
  std::vector<RenderTarget> bloomSteps_;  // halvings of the image; the last is the first level's size
  std::vector<RenderTarget> bloom_;
  RenderTarget gridTarget_;  // software glow: read back at a sixteenth of the size
  std::vector<std::uint8_t> gridPixels_;
};

}  // namespace desktop
