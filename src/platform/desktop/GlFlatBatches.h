// Flat geometry drawn with vertex colours and a texture, in batches from one vertex stream.
//
// Sprites, trail and line ribbons facing the camera, and interface quads.
// Vertices are gathered into one stream per pass, uploaded once and drawn as batches (ranges of
// the stream with a texture).
//
// Needs the GL context current from Init() on, whenever it is used and when destroyed.
#pragma once

#include "engine/Math.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/GlShaders.h"
#include "platform/desktop/GlTextureCache.h"
#include "platform/desktop/RenderFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class AssetCatalog;
class Material;
}  // namespace engine

namespace desktop {

// The material's `_Color`; white without a material or colour.
engine::Color MaterialColor(const engine::Material* material);

struct FlatVertex {
  float x, y, z, u, v, r, g, b, a;
};

// A range of the vertex stream drawn with one texture. `alphaTexture`: the texture's red
// channel is coverage (font atlas), not colour.
struct FlatBatch {
  GLenum mode = GL_TRIANGLE_STRIP;
  GLint first = 0;
  GLsizei count = 0;
  GLuint texture = 0;
  bool alphaTexture = false;
};

class GlFlatBatches {
 public:
  GlFlatBatches(GlRenderContext& context, GlTextureCache& textures) : context_(context), textures_(textures) {}
  ~GlFlatBatches();
  GlFlatBatches(const GlFlatBatches&) = delete;
  GlFlatBatches& operator=(const GlFlatBatches&) = delete;

  // Builds the program and the stream's buffers. False with the driver's message.
  bool Init(std::string& error);

  // The stream being gathered; Clear() starts a new one.
  std::vector<FlatVertex>& Vertices() { return vertices_; }
  void Clear() { vertices_.clear(); }
  // Appends a sprite, trail or line item as triangles in world space; `batch` covers them.
  void Build(const RenderFrame& frame, const DrawItem& item, engine::AssetCatalog& catalog, FlatBatch& batch);
  // Copies the stream into its buffer, for the Draw calls that follow.
  void Upload();
  // Draws the batches from the uploaded stream with `viewProjection`, blending and depth as
  // they are set; each non-empty batch is one draw call. Leaves the flat program current.
  void Draw(const std::vector<FlatBatch>& batches, const Mat4& viewProjection);

 private:
  // A ribbon through `points` facing the camera, `width` and `color` along its length t (0..1).
  void AppendRibbon(const CameraView& camera, const std::vector<engine::Vec3>& points,
                    const std::function<float(float)>& width, const std::function<engine::Color(float)>& color,
                    engine::Color tint, FlatBatch& batch);

  GlRenderContext& context_;
  GlTextureCache& textures_;
  ShaderProgram program_;
  GLuint vao_ = 0, vbo_ = 0;
  std::vector<FlatVertex> vertices_;
};

}  // namespace desktop
