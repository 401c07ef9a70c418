// The glow pyramid and the composite pass.
#include "platform/desktop/GlPostProcess.h"

#include <algorithm>
#include <cmath>

namespace desktop {

using engine::Color;

GlPostProcess::~GlPostProcess() {
  for (GLuint p : {prefilter_.id, down_.id, up_.id, bloomAdd_.id}) {
    if (p) gl.DeleteProgram(p);
  }
  for (auto& [key, c] : compositePrograms_) {
    if (c.id) gl.DeleteProgram(c.id);
  }
  EnsureBloomTargets(0, 0, 0, 0);
  ReleaseRenderTarget(gridTarget_);
}

bool GlPostProcess::Init(std::string& error) {
  const struct {
    const char* label;
    const char* fs;
    ShaderProgram* out;
  } programs[] = {
      {"bloom prefilter", shaders::kBloomPrefilterFragment, &prefilter_},
      {"bloom down", shaders::kBloomDownFragment, &down_},
      {"bloom up", shaders::kBloomUpFragment, &up_},
      {"bloom add", shaders::kBloomAddFragment, &bloomAdd_},
  };
  for (const auto& p : programs) {
    if (!BuildProgram(context_.Es(), p.label, shaders::kFullScreenVertex, p.fs, *p.out, error)) return false;
  }
  return true;
}

void GlPostProcess::EnsureBloomTargets(int width, int height, int levels, int steps) {
  if (!bloom_.empty() && bloom_[0].width == width && bloom_[0].height == height &&
      static_cast<int>(bloom_.size()) == levels && static_cast<int>(bloomSteps_.size()) == steps) {
    return;
  }
  for (RenderTarget& t : bloom_) ReleaseRenderTarget(t);
  for (RenderTarget& t : bloomSteps_) ReleaseRenderTarget(t);
  bloom_.clear();
  bloomSteps_.clear();
  if (levels <= 0) return;
  // The halving steps end at the pyramid's first size.
  for (int i = steps - 1; i >= 0; --i) bloomSteps_.push_back(MakeRenderTarget(width << i, height << i));
  for (int i = 0; i < levels; ++i) bloom_.push_back(MakeRenderTarget(width >> i, height >> i));
}

void GlPostProcess::RunBloom(const RenderFrame& f, GLuint source) {
  const engine::BloomSettings& s = f.post.bloomSettings;
  // The pyramid starts at half size (quarter at quality 0); in software a size smaller again,
  // since there every pass pays for each pixel it reads.
  int shift = f.qualityLevel >= 1 ? 1 : 2;
  if (context_.Cut()) ++shift;
  const int w0 = std::max(1, f.width >> shift), h0 = std::max(1, f.height >> shift);
  // Pyramid depth from the image size and the diffusion: wider glow for larger diffusion.
  const float logSize = std::log2(static_cast<float>(std::max(w0, h0))) + std::min(s.diffusion, 10.0f) - 10.0f;
  const int levels = std::clamp(static_cast<int>(std::floor(logSize)), 1, 8);
  EnsureBloomTargets(w0, h0, levels, context_.Cut() ? 1 : shift);
  context_.Stats().bloomLevels = levels;

  // Scale the image down with the framebuffer blit (the cheapest way to read the pixels): by
  // halves, each step averaging 2 x 2; in software in one step, reading a quarter of them.
  // Then keep only what is bright.
  GLuint from = source;
  int fw = f.width, fh = f.height;
  for (const RenderTarget& step : bloomSteps_) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, step.fbo);
    gl.BlitFramebuffer(0, 0, fw, fh, 0, 0, step.width, step.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    from = step.fbo;
    fw = step.width;
    fh = step.height;
  }

  const float threshold = std::max(s.threshold, 0.0f);
  const float knee = threshold * std::clamp(s.softKnee, 0.0f, 1.0f) + 1e-5f;
  gl.Disable(GL_BLEND);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.ActiveTexture(GL_TEXTURE0);

  gl.UseProgram(prefilter_.id);
  gl.Uniform1i(prefilter_.Uniform("uSource"), 0);
  gl.Uniform4f(prefilter_.Uniform("uThreshold"), threshold, threshold - knee, 2.0f * knee, 0.25f / knee);
  gl.BindFramebuffer(GL_FRAMEBUFFER, bloom_[0].fbo);
  gl.Viewport(0, 0, bloom_[0].width, bloom_[0].height);
  gl.BindTexture(GL_TEXTURE_2D, bloomSteps_.back().texture);
  context_.DrawFullScreen();

  gl.UseProgram(down_.id);
  gl.Uniform1i(down_.Uniform("uSource"), 0);
  for (int i = 1; i < levels; ++i) {
    const RenderTarget& src = bloom_[static_cast<std::size_t>(i - 1)];
    const RenderTarget& dst = bloom_[static_cast<std::size_t>(i)];
    gl.Uniform2f(down_.Uniform("uTexel"), 1.0f / static_cast<float>(src.width), 1.0f / static_cast<float>(src.height));
    gl.BindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    gl.Viewport(0, 0, dst.width, dst.height);
    gl.BindTexture(GL_TEXTURE_2D, src.texture);
    context_.DrawFullScreen();
  }

  // Back up the pyramid, adding each blurred smaller level onto the larger one.
  gl.UseProgram(up_.id);
  gl.Uniform1i(up_.Uniform("uSource"), 0);
  gl.Uniform1f(up_.Uniform("uScale"), 1.0f);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  for (int i = levels - 2; i >= 0; --i) {
    const RenderTarget& src = bloom_[static_cast<std::size_t>(i + 1)];
    const RenderTarget& dst = bloom_[static_cast<std::size_t>(i)];
    gl.Uniform2f(up_.Uniform("uTexel"), 1.0f / static_cast<float>(src.width), 1.0f / static_cast<float>(src.height));
    gl.BindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    gl.Viewport(0, 0, dst.width, dst.height);
    gl.BindTexture(GL_TEXTURE_2D, src.texture);
    context_.DrawFullScreen();
  }
  gl.Disable(GL_BLEND);
}

Color GlPostProcess::BloomColor(const RenderFrame& f) {
  // The intensity control is perceptual: 0 adds nothing, every +10 doubles (1 + glow).
  const float k = std::exp2(f.post.bloomSettings.intensity / 10.0f) - 1.0f;
  const Color& tint = f.post.bloomSettings.tint;
  return {tint.r * k, tint.g * k, tint.b * k, 1.0f};
}

void GlPostProcess::AddBloom(const RenderFrame& f, GLuint target) {
  if (context_.Cut()) {
    AddBloomGrid(f, target);
    return;
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  gl.UseProgram(bloomAdd_.id);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, bloom_[0].texture);
  gl.Uniform1i(bloomAdd_.Uniform("uSource"), 0);
  const Color c = BloomColor(f);
  gl.Uniform3f(bloomAdd_.Uniform("uColor"), c.r, c.g, c.b);
  context_.DrawFullScreen();
  gl.Disable(GL_BLEND);
}

void GlPostProcess::AddBloomGrid(const RenderFrame& f, GLuint target) {
  // In software, a full-size pass that samples a texture costs about a frame at 60 Hz, so the
  // glow is read back at a sixteenth of the size and drawn as a grid of vertex-coloured quads
  // (colour interpolation is almost free there); cells without glow are left out.
  const int gw = std::max(2, f.width / 16), gh = std::max(2, f.height / 16);
  if (gridTarget_.width != gw || gridTarget_.height != gh) {
    ReleaseRenderTarget(gridTarget_);
    gridTarget_ = MakeRenderTarget(gw, gh);
  }
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, bloom_[0].fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, gridTarget_.fbo);
  gl.BlitFramebuffer(0, 0, bloom_[0].width, bloom_[0].height, 0, 0, gw, gh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  gridPixels_.resize(static_cast<std::size_t>(gw) * gh * 4);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, gridTarget_.fbo);
  gl.ReadPixels(0, 0, gw, gh, GL_RGBA, GL_UNSIGNED_BYTE, gridPixels_.data());

  const Color k = BloomColor(f);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &gridPixels_[(static_cast<std::size_t>(y) * gw + x) * 4];
    return Color(p[0] / 255.0f * k.r, p[1] / 255.0f * k.g, p[2] / 255.0f * k.b, 1.0f);
  };
  std::vector<FlatVertex>& vertices = flat_.Vertices();
  flat_.Clear();
  const float eps = 0.5f / 255.0f;
  for (int y = 0; y + 1 < gh; ++y) {
    for (int x = 0; x + 1 < gw; ++x) {
      const Color c00 = at(x, y), c10 = at(x + 1, y), c01 = at(x, y + 1), c11 = at(x + 1, y + 1);
      auto dark = [&](const Color& c) { return c.r < eps && c.g < eps && c.b < eps; };
      if (dark(c00) && dark(c10) && dark(c01) && dark(c11)) continue;
      // Texel centres span the screen edge to edge.
      const float x0 = -1.0f + 2.0f * static_cast<float>(x) / static_cast<float>(gw - 1);
      const float x1 = -1.0f + 2.0f * static_cast<float>(x + 1) / static_cast<float>(gw - 1);
      const float y0 = -1.0f + 2.0f * static_cast<float>(y) / static_cast<float>(gh - 1);
      const float y1 = -1.0f + 2.0f * static_cast<float>(y + 1) / static_cast<float>(gh - 1);
      const FlatVertex a{x0, y0, 0, 0, 0, c00.r, c00.g, c00.b, 1}, b{x1, y0, 0, 0, 0, c10.r, c10.g, c10.b, 1},
          c{x0, y1, 0, 0, 0, c01.r, c01.g, c01.b, 1}, d{x1, y1, 0, 0, 0, c11.r, c11.g, c11.b, 1};
      vertices.insert(vertices.end(), {a, b, c, b, d, c});
    }
  }
  if (vertices.empty()) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  flat_.Upload();
  FlatBatch batch;
  batch.mode = GL_TRIANGLES;
  batch.count = static_cast<GLsizei>(vertices.size());
  batch.texture = textures_.White();
  flat_.Draw({batch}, Mat4(1.0f));
  gl.Disable(GL_BLEND);
}

int GlPostProcess::CompositeKey(const RenderFrame& f) {
  const PostSettings& post = f.post;
  const bool effects = post.hasCameraEffects;
  int key = 0;
  if (post.fxaa) key |= 1;
  if (effects && post.sharpen.enabled && post.sharpen.amount > 0.0f) key |= 2;
  if (post.bloom) key |= kCompositeBloom;
  if (post.colorGrading.enabled) key |= 8;
  if (effects && (post.brightness.enabled || post.gammaCorrection.enabled)) key |= 16;
  if (effects && post.colorize.enabled && post.colorize.amount > 0.0f) key |= 32;
  if (post.vignette.enabled && post.vignette.intensity > 0.0f) key |= 64;
  return key;
}

void GlPostProcess::Composite(const RenderFrame& f, GLuint sceneTexture, GLuint target) {
  const PostSettings& post = f.post;
  const int key = CompositeKey(f);
  auto it = compositePrograms_.find(key);
  if (it == compositePrograms_.end()) {
    std::string defines;
    const char* names[] = {"FXAA", "SHARPEN", "BLOOM", "GRADING", "TONE", "COLORIZE", "VIGNETTE"};
    for (int i = 0; i < 7; ++i) defines += std::string("#define ") + names[i] + ((key >> i) & 1 ? " 1\n" : " 0\n");
    ShaderProgram program;
    std::string error;
    if (!BuildProgram(context_.Es(), "composite", shaders::kFullScreenVertex, shaders::kCompositeFragment, program, error,
                      defines)) {
      context_.LogOnce("composite", "renderer: " + error);
    }
    it = compositePrograms_.emplace(key, program).first;
  }
  const ShaderProgram& p = it->second;
  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  if (!p.id) return;
  gl.UseProgram(p.id);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, post.bloom && !bloom_.empty() ? bloom_[0].texture : textures_.White());
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, sceneTexture);
  gl.Uniform1i(p.Uniform("uScene"), 0);
  gl.Uniform1i(p.Uniform("uBloom"), 1);
  gl.Uniform2f(p.Uniform("uSceneTexel"), 1.0f / static_cast<float>(f.width), 1.0f / static_cast<float>(f.height));
  const Color bloom = BloomColor(f);
  gl.Uniform3f(p.Uniform("uBloomColor"), bloom.r, bloom.g, bloom.b);
  gl.Uniform1f(p.Uniform("uSharpen"), 0.3f * post.sharpen.amount);
  const engine::ColorGradingSettings& g = post.colorGrading;
  gl.Uniform3f(p.Uniform("uGrading"), std::exp2(g.postExposure), 1.0f + g.contrast / 100.0f, 1.0f + g.saturation / 100.0f);
  const float brightness = post.brightness.enabled ? 1.0f + 0.1f * post.brightness.amount : 1.0f;
  const float gamma = post.gammaCorrection.enabled ? 1.0f + 0.1f * post.gammaCorrection.amount : 1.0f;
  gl.Uniform2f(p.Uniform("uBrightGamma"), brightness, 1.0f / gamma);
  const Color& cc = post.colorizeColor;
  gl.Uniform4f(p.Uniform("uColorize"), cc.r, cc.g, cc.b, std::clamp(post.colorize.amount, 0.0f, 1.0f));
  const engine::VignetteSettings& v = post.vignette;
  gl.Uniform4f(p.Uniform("uVignette"), v.color.r, v.color.g, v.color.b, v.intensity);
  context_.DrawFullScreen();
}

}  // namespace desktop
