// Sprites, trails, lines and other vertex-coloured quads, gathered into one stream and batched.
#include "platform/desktop/GlFlatBatches.h"

#include "engine/Node.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/TrailRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <utility>

namespace desktop {

using engine::Color;
using engine::Vec3;

namespace {

Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

Color MaterialColor(const engine::Material* m) {
  return m && m->HasColor(engine::kColorProperty) ? m->GetColor() : Color::White();
}

GlFlatBatches::~GlFlatBatches() {
  if (program_.id) gl.DeleteProgram(program_.id);
  if (vao_) gl.DeleteVertexArrays(1, &vao_);
  if (vbo_) gl.DeleteBuffers(1, &vbo_);
}

bool GlFlatBatches::Init(std::string& error) {
  if (!BuildProgram(context_.Es(), "flat", shaders::kFlatVertex, shaders::kFlatFragment, program_, error)) {
    return false;
  }
  gl.GenVertexArrays(1, &vao_);
  gl.GenBuffers(1, &vbo_);
  gl.BindVertexArray(vao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(FlatVertex);
  gl.EnableVertexAttribArray(kAttribPosition);
  gl.VertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  gl.EnableVertexAttribArray(kAttribUv);
  gl.VertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  gl.EnableVertexAttribArray(kAttribColor);
  gl.VertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  gl.BindVertexArray(0);
  return true;
}

void GlFlatBatches::Upload() {
  gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(FlatVertex)), vertices_.data(),
                GL_STREAM_DRAW);
}

void GlFlatBatches::AppendRibbon(const CameraView& cam, const std::vector<Vec3>& pts,
                                 const std::function<float(float)>& width, const std::function<Color(float)>& color,
                                 Color tint, FlatBatch& batch) {
  const std::size_t n = pts.size();
  if (n < 2) return;
  std::vector<float> along(n, 0.0f);
  for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + glm::distance(pts[i - 1], pts[i]);
  const float total = along.back();
  struct Edge {
    Vec3 a, b;
    Color c;
    float t;
  };
  std::vector<Edge> edges(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = total > 0.0f ? along[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
    const Vec3 prev = pts[i > 0 ? i - 1 : i];
    const Vec3 next = pts[i + 1 < n ? i + 1 : i];
    Vec3 tangent = next - prev;
    const Vec3 view = cam.orthographic ? cam.forward : pts[i] - cam.position;
    Vec3 side = glm::cross(tangent, view);
    const float len = glm::length(side);
    side = len > 1e-6f ? side / len : cam.up;
    const float half = 0.5f * width(t);
    edges[i] = {pts[i] - side * half, pts[i] + side * half, color(t) * tint, t};
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Edge& e0 = edges[i];
    const Edge& e1 = edges[i + 1];
    auto v = [&](const Vec3& p, const Color& c, float u, float w) {
      vertices_.push_back({p.x, p.y, p.z, u, w, c.r, c.g, c.b, c.a});
    };
    v(e0.a, e0.c, e0.t, 0);
    v(e0.b, e0.c, e0.t, 1);
    v(e1.a, e1.c, e1.t, 0);
    v(e0.b, e0.c, e0.t, 1);
    v(e1.b, e1.c, e1.t, 1);
    v(e1.a, e1.c, e1.t, 0);
    batch.count += 6;
  }
}

void GlFlatBatches::Build(const RenderFrame& f, const DrawItem& item, engine::AssetCatalog& catalog,
                          FlatBatch& batch) {
  batch.mode = GL_TRIANGLES;
  batch.first = static_cast<GLint>(vertices_.size());
  batch.count = 0;
  batch.texture = textures_.White();
  const engine::Material* mat = item.material.get();
  const Color materialColor = MaterialColor(mat);
  const CameraView& cam = f.camera;

  if (item.kind == DrawKind::Sprite) {
    const engine::Sprite& s = *item.sprite;
    int tw = 1, th = 1;
    batch.texture = s.placeholder ? textures_.White() : textures_.SpriteTexture(s, tw, th);
    float w = s.rect.width / std::max(s.pixelsPerUnit, 1e-6f);
    float h = s.rect.height / std::max(s.pixelsPerUnit, 1e-6f);
    float u0 = s.rect.x / static_cast<float>(tw), u1 = (s.rect.x + s.rect.width) / static_cast<float>(tw);
    float v0 = s.rect.y / static_cast<float>(th), v1 = (s.rect.y + s.rect.height) / static_cast<float>(th);
    Color c = item.tint * materialColor;
    if (s.placeholder || w <= 0.0f || h <= 0.0f) {
      w = h = 1.0f;
      u0 = v0 = 0.0f;
      u1 = v1 = 1.0f;
      c = Color(0.6f, 0.6f, 0.6f, 0.5f * c.a);
    }
    if (item.flipX) std::swap(u0, u1);
    if (item.flipY) std::swap(v0, v1);
    const float x0 = -s.pivot.x * w, y0 = -s.pivot.y * h;
    const float x1 = x0 + w, y1 = y0 + h;
    auto corner = [&](float x, float y, float u, float v) {
      const glm::vec4 p = item.model * glm::vec4(x, y, 0.0f, 1.0f);
      vertices_.push_back({p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a});
    };
    corner(x0, y0, u0, v0);
    corner(x1, y0, u1, v0);
    corner(x0, y1, u0, v1);
    corner(x1, y0, u1, v0);
    corner(x1, y1, u1, v1);
    corner(x0, y1, u0, v1);
    batch.count = 6;
    return;
  }

  if (mat) batch.texture = textures_.MaterialTexture(*mat, catalog);  // ribbons take the material's texture
  const float height = static_cast<float>(f.height);
  if (item.kind == DrawKind::Trail) {
    const auto& tr = static_cast<const engine::TrailRenderer&>(*item.renderer);
    std::vector<Vec3> pts;
    pts.reserve(tr.Points().size() + 1);
    // Head first: t runs from 0 at the node to 1 at the oldest point.
    const Vec3 head = tr.GetNode()->Position();
    if (tr.Points().empty() || glm::distance(tr.Points().back().position, head) > 1e-4f) pts.push_back(head);
    for (auto it = tr.Points().rbegin(); it != tr.Points().rend(); ++it) pts.push_back(it->position);
    AppendRibbon(cam, pts, [&](float t) { return tr.WidthAt(t); }, [&](float t) { return tr.ColorAt(t); },
                 materialColor, batch);
  } else if (item.kind == DrawKind::Line) {
    const auto& lr = static_cast<const engine::LineRenderer&>(*item.renderer);
    std::vector<Vec3> pts;
    for (std::size_t i = 0; i < lr.PositionCount(); ++i) pts.push_back(lr.WorldPoint(i));
    if (lr.loop && pts.size() > 2) pts.push_back(pts.front());
    const float perPixel = cam.WorldPerPixel(item.depth, static_cast<int>(height));
    AppendRibbon(
        cam, pts, [&](float t) { return lr.widthInPixels ? lr.WidthAt(t) * perPixel : lr.WidthAt(t); },
        [&](float t) { return lr.ColorAt(t); }, materialColor, batch);
  }
}

void GlFlatBatches::Draw(const std::vector<FlatBatch>& batches, const Mat4& viewProjection) {
  gl.UseProgram(program_.id);
  gl.UniformMatrix4fv(program_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  gl.Uniform1i(program_.Uniform("uTexture"), 0);
  gl.Uniform4f(program_.Uniform("uTint"), 1, 1, 1, 1);
  gl.BindVertexArray(vao_);
  gl.ActiveTexture(GL_TEXTURE0);
  int alphaMode = -1;
  for (const FlatBatch& b : batches) {
    if (b.count == 0) continue;
    if (alphaMode != (b.alphaTexture ? 1 : 0)) {
      alphaMode = b.alphaTexture ? 1 : 0;
      gl.Uniform1i(program_.Uniform("uAlphaTexture"), alphaMode);
    }
    gl.BindTexture(GL_TEXTURE_2D, b.texture);
    gl.DrawArrays(b.mode, b.first, b.count);
    ++context_.Stats().drawCalls;
  }
}

}  // namespace desktop
