// The glow pyramid and the composite pass.
#include "platform/desktop/GlPostProcess.h"

#include <algorithm>
#include <cmath>

namespace desktop {

using engine::Color;

namespace {

// An added colour below half a step of an 8-bit target changes no pixel.
constexpr float kInvisible = 0.5f / 255.0f;
// The software glow grid's cell in pixels: a multiple of the rasteriser's 4 x 4 blocks, so that
// only the cells' diagonals cut through blocks.
constexpr int kGridCell = 16;

}  // namespace

GlPostProcess::~GlPostProcess() {
  for (GLuint p : {prefilter_.id, down_.id, up_.id, bloomAdd_.id, grid_.id}) {
    if (p) gl.DeleteProgram(p);
  }
  for (auto& [key, c] : compositePrograms_) {
    if (c.id) gl.DeleteProgram(c.id);
  }
  EnsureBloomTargets(0, 0, 0, 0);
  if (glowTexture_) gl.DeleteTextures(1, &glowTexture_);
  if (gridVao_) gl.DeleteVertexArrays(1, &gridVao_);
  if (gridVbo_) gl.DeleteBuffers(1, &gridVbo_);
  if (gridIbo_) gl.DeleteBuffers(1, &gridIbo_);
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
  if (!BuildProgram(context_.Es(), "glow grid", shaders::kGlowGridVertex, shaders::kGlowGridFragment, grid_, error)) {
    return false;
  }
  gl.GenVertexArrays(1, &gridVao_);
  gl.GenBuffers(1, &gridVbo_);
  gl.GenBuffers(1, &gridIbo_);
  gl.BindVertexArray(gridVao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, gridVbo_);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gridIbo_);
  const GLsizei stride = 5 * sizeof(float);
  gl.EnableVertexAttribArray(kAttribPosition);
  gl.VertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl.EnableVertexAttribArray(kAttribColor);
  gl.VertexAttribPointer(kAttribColor, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  gl.BindVertexArray(0);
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
  context_.Stats().bloomLevels = levels;
  software_ = context_.Cut();
  if (software_) {
    RunSoftwareBloom(f, source, w0, h0, levels);
    return;
  }
  EnsureBloomTargets(w0, h0, levels, shift);

  // Scale the image down with the framebuffer blit (the cheapest way to read the pixels): by
  // halves, each step averaging 2 x 2. Then keep only what is bright.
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

  const GlowThreshold t = GlowThreshold::From(s.threshold, s.softKnee);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.ActiveTexture(GL_TEXTURE0);

  gl.UseProgram(prefilter_.id);
  gl.Uniform1i(prefilter_.Uniform("uSource"), 0);
  gl.Uniform4f(prefilter_.Uniform("uThreshold"), t.threshold, t.lower, t.twoKnee, t.quarterOverKnee);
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

void GlPostProcess::RunSoftwareBloom(const RenderFrame& f, GLuint source, int width, int height, int levels) {
  // Only the frame rows a scaling blit would read come back (the first read waits for the
  // scene, which the frame's swap would wait for anyway); a blit would cost twice as much.
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
  scaleDown_.Run(
      f.width, f.height, width, height,
      [&](int first, int count, std::uint8_t* rgba) {
        gl.ReadPixels(0, first, f.width, count, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      },
      readPixels_);
  const engine::BloomSettings& s = f.post.bloomSettings;
  SoftwareGlow::Grid grid;
  grid.frameWidth = f.width;
  grid.frameHeight = f.height;
  grid.cell = kGridCell;
  glow_.Run(readPixels_.data(), width, height, levels, GlowThreshold::From(s.threshold, s.softKnee), grid);
  glowUploaded_ = false;
}

GLuint GlPostProcess::GlowTexture() {
  if (!software_) return bloom_.empty() ? textures_.White() : bloom_[0].texture;
  if (!glowUploaded_) {
    const std::vector<float>& rgb = glow_.FirstLevel();
    const std::size_t texels = rgb.size() / 4;
    readPixels_.resize(texels * 4);
    for (std::size_t i = 0; i < texels; ++i) {
      for (int c = 0; c < 3; ++c) {
        readPixels_[i * 4 + c] = static_cast<std::uint8_t>(std::lround(rgb[i * 4 + c] * 255.0f));
      }
      readPixels_[i * 4 + 3] = 255;
    }
    if (!glowTexture_) glowTexture_ = MakeColorTexture(glow_.Width(), glow_.Height(), GL_LINEAR);
    gl.BindTexture(GL_TEXTURE_2D, glowTexture_);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, glow_.Width(), glow_.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  readPixels_.data());
    glowUploaded_ = true;
  }
  return glowTexture_;
}

Color GlPostProcess::BloomColor(const RenderFrame& f) {
  // The intensity control is perceptual: 0 adds nothing, every +10 doubles (1 + glow).
  const float k = std::exp2(f.post.bloomSettings.intensity / 10.0f) - 1.0f;
  const Color& tint = f.post.bloomSettings.tint;
  return {tint.r * k, tint.g * k, tint.b * k, 1.0f};
}

void GlPostProcess::AddBloom(const RenderFrame& f, GLuint target) {
  if (software_) {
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
  // glow is drawn as a grid of vertex-coloured quads every 16 pixels (colour interpolation is
  // cheap there); cells without glow are left out. The rasteriser pays more for the edges of
  // small triangles than for the pixels inside, so the cells lie on its 4 x 4 blocks and share
  // their vertices in one indexed draw.
  const SoftwareGlow::Grid& shape = glow_.GridShape();
  const int gw = shape.Columns(), gh = shape.Rows();
  if (gw < 2 || gh < 2) return;
  const std::vector<float>& glow = glow_.GridGlow();
  const Color k = BloomColor(f);
  const std::size_t count = static_cast<std::size_t>(gw) * gh;
  gridVertices_.resize(count * 5);
  gridLit_.resize(count);
  const float toClipX = 2.0f / static_cast<float>(shape.frameWidth);
  const float toClipY = 2.0f / static_cast<float>(shape.frameHeight);
  for (int y = 0; y < gh; ++y) {
    const float cy = static_cast<float>(shape.Y(y)) * toClipY - 1.0f;
    for (int x = 0; x < gw; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * gw + x;
      float* v = &gridVertices_[i * 5];
      v[0] = static_cast<float>(shape.X(x)) * toClipX - 1.0f;
      v[1] = cy;
      v[2] = glow[i * 4] * k.r;
      v[3] = glow[i * 4 + 1] * k.g;
      v[4] = glow[i * 4 + 2] * k.b;
      gridLit_[i] = v[2] >= kInvisible || v[3] >= kInvisible || v[4] >= kInvisible;
    }
  }
  gridIndices_.clear();
  for (int y = 0; y + 1 < gh; ++y) {
    for (int x = 0; x + 1 < gw; ++x) {
      const auto i00 = static_cast<std::uint32_t>(y * gw + x), i10 = i00 + 1;
      const auto i01 = i00 + static_cast<std::uint32_t>(gw), i11 = i01 + 1;
      if (!gridLit_[i00] && !gridLit_[i10] && !gridLit_[i01] && !gridLit_[i11]) continue;
      gridIndices_.insert(gridIndices_.end(), {i00, i10, i01, i10, i11, i01});
    }
  }
  if (gridIndices_.empty()) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  gl.UseProgram(grid_.id);
  gl.BindVertexArray(gridVao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, gridVbo_);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gridVertices_.size() * sizeof(float)), gridVertices_.data(),
                GL_STREAM_DRAW);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gridIndices_.size() * sizeof(std::uint32_t)),
                gridIndices_.data(), GL_STREAM_DRAW);
  gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(gridIndices_.size()), GL_UNSIGNED_INT, nullptr);
  ++context_.Stats().drawCalls;
  gl.BindVertexArray(0);
  gl.Disable(GL_BLEND);
}

int GlPostProcess::CompositeKey(const RenderFrame& f) {
  const PostSettings& post = f.post;
  const bool effects = post.hasCameraEffects;
  int key = 0;
  if (post.fxaa) key |= 1;
  if (effects && post.sharpen.enabled && post.sharpen.amount > 0.0f) key |= 2;
  if (post.bloom) {
    // A glow whose strongest channel adds less than half an 8-bit step changes nothing.
    const Color c = BloomColor(f);
    if (std::max({c.r, c.g, c.b}) >= kInvisible) key |= kCompositeBloom;
  }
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
  gl.BindTexture(GL_TEXTURE_2D, (key & kCompositeBloom) ? GlowTexture() : textures_.White());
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
