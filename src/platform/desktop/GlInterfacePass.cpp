// Interface images and text drawn over the scene in screen pixels.
#include "platform/desktop/GlInterfacePass.h"

#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/render/Text.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace desktop {

using engine::Color;

namespace {

constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

GlInterfacePass::~GlInterfacePass() {
  if (fontTexture_) gl.DeleteTextures(1, &fontTexture_);
}

bool GlInterfacePass::EnsureFont(const std::string& contentRoot) {
  if (fontTried_) return fontTexture_ != 0;
  fontTried_ = true;
  std::vector<std::string> candidates;
  if (!contentRoot.empty()) candidates.push_back(contentRoot + "/fonts/DejaVuSans.ttf");
  candidates.push_back(kDefaultFontPath);
  std::string error;
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    if (font_.Load(path, error)) break;
    context_.LogOnce("font:" + path, "renderer: " + error);
  }
  if (!font_.Loaded()) {
    context_.LogOnce("font", "renderer: no font found; interface text is not drawn");
    return false;
  }
  gl.GenTextures(1, &fontTexture_);
  gl.BindTexture(GL_TEXTURE_2D, fontTexture_);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.Width(), font_.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                font_.Pixels().data());
  gl.GenerateMipmap(GL_TEXTURE_2D);
  SetSampling(engine::FilterMode::Trilinear, engine::WrapMode::Clamp, true);
  return true;
}

void GlInterfacePass::Draw(const RenderFrame& f, GLuint target) {
  if (f.ui.empty()) return;
  std::vector<FlatVertex>& vertices = flat_.Vertices();
  flat_.Clear();
  std::vector<FlatBatch> batches;
  auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c) {
    const FlatVertex a{x0, y0, 0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, 0, u1, v0, c.r, c.g, c.b, c.a},
        d{x0, y1, 0, u0, v1, c.r, c.g, c.b, c.a}, e{x1, y1, 0, u1, v1, c.r, c.g, c.b, c.a};
    vertices.insert(vertices.end(), {a, b, d, b, e, d});
  };
  auto begin = [&](GLuint texture, bool alpha) {
    if (batches.empty() || batches.back().texture != texture || batches.back().alphaTexture != alpha) {
      FlatBatch b;
      b.mode = GL_TRIANGLES;
      b.first = static_cast<GLint>(vertices.size());
      b.texture = texture;
      b.alphaTexture = alpha;
      batches.push_back(b);
    }
  };
  auto end = [&] { batches.back().count = static_cast<GLsizei>(vertices.size()) - batches.back().first; };

  for (const UiItem& item : f.ui) {
    ++context_.Stats().interfaceItems;
    const engine::ScreenRect& r = item.rect;
    if (item.text) {
      const engine::Text& text = *item.text;
      if (!EnsureFont(text.GetWorld() ? text.GetWorld()->Service<engine::AssetCatalog>().ContentRoot() : "")) continue;
      const float size = static_cast<float>(text.fontSize) * item.canvasScale;
      const auto lines = font_.Layout(text.text, size);
      const float lineHeight = font_.LineHeight(size);
      const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + font_.Ascent(size) - font_.Descent(size);
      const int align = static_cast<int>(text.alignment);
      const int column = align % 3, row = align / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
      float top = r.max.y;
      if (row == 1) top = 0.5f * (r.min.y + r.max.y) + 0.5f * blockHeight;
      if (row == 2) top = r.min.y + blockHeight;
      begin(fontTexture_, true);
      float baseline = top - font_.Ascent(size);
      for (const auto& line : lines) {
        float x = r.min.x;
        if (column == 1) x = 0.5f * (r.min.x + r.max.x - line.width);
        if (column == 2) x = r.max.x - line.width;
        for (const GlyphQuad& q : line.quads) {
          quad(x + q.x0, baseline + q.y0, x + q.x1, baseline + q.y1, q.s0, q.t0, q.s1, q.t1, item.color);
        }
        baseline -= lineHeight;
      }
      end();
      continue;
    }
    GLuint texture = textures_.White();
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
    Color c = item.color;
    if (item.sprite) {
      const engine::Sprite& s = *item.sprite;
      if (s.placeholder) {
        c = Color(0.6f, 0.6f, 0.6f, 0.5f * c.a);
      } else {
        int tw = 1, th = 1;
        texture = textures_.SpriteTexture(s, tw, th);
        if (s.rect.width > 0 && s.rect.height > 0) {
          u0 = s.rect.x / static_cast<float>(tw);
          u1 = (s.rect.x + s.rect.width) / static_cast<float>(tw);
          v0 = s.rect.y / static_cast<float>(th);
          v1 = (s.rect.y + s.rect.height) / static_cast<float>(th);
          if (item.preserveAspect) {
            const float aspect = s.rect.width / s.rect.height;
            const float w = x1 - x0, h = y1 - y0;
            if (w / std::max(h, 1e-6f) > aspect) {
              const float nw = h * aspect;
              x0 += 0.5f * (w - nw);
              x1 = x0 + nw;
            } else {
              const float nh = w / aspect;
              y0 += 0.5f * (h - nh);
              y1 = y0 + nh;
            }
          }
        }
      }
    }
    begin(texture, false);
    quad(x0, y0, x1, y1, u0, v0, u1, v1, c);
    end();
  }
  if (vertices.empty()) return;

  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  flat_.Upload();
  Mat4 pixels(1.0f);
  pixels[0][0] = 2.0f / static_cast<float>(f.width);
  pixels[1][1] = 2.0f / static_cast<float>(f.height);
  pixels[3][0] = -1.0f;
  pixels[3][1] = -1.0f;
  flat_.Draw(batches, pixels);
  gl.Disable(GL_BLEND);
}

}  // namespace desktop
