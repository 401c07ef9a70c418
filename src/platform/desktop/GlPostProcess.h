// Post-processing: the glow (bloom) pyramid and the composite pass.
//
// Bloom: the image is scaled down by blits to the pyramid's first size (half the frame, a
// quarter at quality 0), its bright part kept, blurred down and back up the pyramid, then added
// onto the image by the composite pass or by an additive full-screen pass. On a software
// rasteriser (GlRenderContext::Cut) the pyramid starts one size smaller and runs on the CPU
// (SoftwareGlow) from the frame rows it needs, read back; the glow is added as a grid of
// vertex-coloured quads 16 pixels a side, leaving out the cells without glow.
// A glow too faint to change a pixel (strength ~0) is skipped altogether.
// Composite: one full-screen pass per variant of the stages in use (FXAA, sharpen, bloom,
// colour grading, brightness and gamma, colourise, vignette) from the scene image into the target.
//
// Needs the GL context current from Init() on, whenever it is used and when destroyed.
#pragma once

#include "engine/Math.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/GlShaders.h"
#include "platform/desktop/GlTextureCache.h"
#include "platform/desktop/OffscreenTarget.h"
#include "platform/desktop/RenderFrame.h"
#include "platform/desktop/SoftwareGlow.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace desktop {

class GlPostProcess {
 public:
  // The composite variant's bit for bloom.
  static constexpr int kCompositeBloom = 4;

  GlPostProcess(GlRenderContext& context, GlTextureCache& textures) : context_(context), textures_(textures) {}
  ~GlPostProcess();
  GlPostProcess(const GlPostProcess&) = delete;
  GlPostProcess& operator=(const GlPostProcess&) = delete;

  // Builds the bloom programs and the glow grid's buffers. False with the driver's message.
  bool Init(std::string& error);

  // Which composite variant the frame needs (one bit a stage; kCompositeBloom when the frame has
  // a glow that shows); 0: no composite pass at all.
  static int CompositeKey(const RenderFrame& frame);

  // Builds the glow pyramid from the frame-sized image in framebuffer `source`. Only for frames
  // whose CompositeKey has kCompositeBloom.
  void RunBloom(const RenderFrame& frame, GLuint source);
  // Adds the pyramid's glow onto framebuffer `target` (frames without a composite pass).
  void AddBloom(const RenderFrame& frame, GLuint target);
  // Draws `sceneTexture` through the frame's composite variant into framebuffer `target`,
  // with the glow from the last RunBloom when the frame has bloom.
  void Composite(const RenderFrame& frame, GLuint sceneTexture, GLuint target);

 private:
  // The pyramid's `levels` from width x height down, and the `steps` halvings that lead to it.
  void EnsureBloomTargets(int width, int height, int levels, int steps);
  // Software: the frame read back at width x height, the pyramid on the CPU.
  void RunSoftwareBloom(const RenderFrame& frame, GLuint source, int width, int height, int levels);
  // The glow's first level as a texture, for the composite pass.
  GLuint GlowTexture();
  static engine::Color BloomColor(const RenderFrame& frame);
  void AddBloomGrid(const RenderFrame& frame, GLuint target);

  GlRenderContext& context_;
  GlTextureCache& textures_;
  ShaderProgram prefilter_, down_, up_, bloomAdd_, grid_;
  std::map<int, ShaderProgram> compositePrograms_;
  std::vector<RenderTarget> bloomSteps_;  // halvings of the image; the last is the first level's size
  std::vector<RenderTarget> bloom_;
  bool software_ = false;  // the last RunBloom ran the pyramid on the CPU
  // Software glow: the frame scaled to the first level's size in `readPixels_`, the CPU
  // pyramid, and its first level as a texture once the composite pass asks for it.
  GlowScaleDown scaleDown_;
  std::vector<std::uint8_t> readPixels_;
  SoftwareGlow glow_;
  GLuint glowTexture_ = 0;
  bool glowUploaded_ = false;
  // The glow grid: x, y (clip space), r, g, b a vertex; two triangles a cell with glow.
  GLuint gridVao_ = 0, gridVbo_ = 0, gridIbo_ = 0;
  std::vector<float> gridVertices_;
  std::vector<std::uint32_t> gridIndices_;
  std::vector<std::uint8_t> gridLit_;  // per vertex: its colour adds something
};

}  // namespace desktop
