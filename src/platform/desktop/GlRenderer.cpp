// The desktop renderer's frame in order, and its mesh passes.
#include "platform/desktop/GlRenderer.h"

#include "engine/Assets.h"
#include "engine/render/Material.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace desktop {

using engine::Color;
using engine::Vec3;

namespace {

bool IsUnlitShader(const std::string& shader) {
  return shader == "Unlit" || shader == "Sprite" || shader == "Line" || shader == "Ui";
}

}  // namespace

GlRenderer::GlRenderer(bool es, LogFn log)
    : context_(es, std::move(log)),
      textures_(context_),
      meshes_(context_),
      meshPrograms_(context_),
      flat_(context_, textures_),
      post_(context_, textures_),
      interface_(context_, textures_, flat_),
      scene_(context_) {}

GlRenderer::~GlRenderer() {
  if (gradient_.id) gl.DeleteProgram(gradient_.id);
  if (batchVao_) gl.DeleteVertexArrays(1, &batchVao_);
  if (batchVbo_) gl.DeleteBuffers(1, &batchVbo_);
  if (batchIbo_) gl.DeleteBuffers(1, &batchIbo_);
}

bool GlRenderer::Init(std::string& error) {
  if (!flat_.Init(error)) return false;
  if (!BuildProgram(context_.Es(), "gradient", shaders::kFullScreenVertex, shaders::kGradientFragment, gradient_,
                    error)) {
    return false;
  }
  if (!post_.Init(error)) return false;
  // The commonest mesh programs up front, so that a broken driver shows at start.
  RenderFrame probe;
  if (!meshPrograms_.Bind(true, false, probe) || !meshPrograms_.Bind(false, false, probe)) {
    error = "mesh program: cannot be built";
    return false;
  }
  context_.Init();

  gl.GenVertexArrays(1, &batchVao_);
  gl.GenBuffers(1, &batchVbo_);
  gl.GenBuffers(1, &batchIbo_);
  gl.BindVertexArray(batchVao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, batchVbo_);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo_);
  SetMeshLayout();
  gl.BindVertexArray(0);

  textures_.Init();

  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  return true;
}

void GlRenderer::AdaptToDevice(RenderFrame& frame) const {
  // A software rasteriser pays three to four times the frame for multisampling, and about a
  // frame at 60 Hz for each full-screen pass that samples a texture (FXAA): anti-aliasing stays
  // off there.
  if (context_.Cut()) {
    frame.post.msaaSamples = 0;
    frame.post.fxaa = false;
  }
}

// --- frame ---

void GlRenderer::Render(engine::World& world, int width, int height, GLuint target) {
  if (width <= 0 || height <= 0) return;
  RenderFrame frame = CollectFrame(world, width, height);
  AdaptToDevice(frame);
  Draw(frame, world.Service<engine::AssetCatalog>(), target);
}

bool GlRenderer::RenderIfChanged(engine::World& world, int width, int height, GLuint target, bool force) {
  if (width <= 0 || height <= 0) return false;
  RenderFrame frame = CollectFrame(world, width, height);
  AdaptToDevice(frame);
  const std::uint64_t signature = FrameSignature(frame);
  if (!force && haveSignature_ && signature == lastSignature_) return false;
  Draw(frame, world.Service<engine::AssetCatalog>(), target);
  lastSignature_ = signature;
  haveSignature_ = true;
  return true;
}

void GlRenderer::DrawBackground(const RenderFrame& f) {
  const Color& top = f.backgroundTop;
  const Color& bottom = f.backgroundBottom;
  gl.DepthMask(GL_TRUE);
  if (top == bottom) {
    gl.ClearColor(top.r, top.g, top.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  gl.Clear(GL_DEPTH_BUFFER_BIT);
  gl.Disable(GL_DEPTH_TEST);
  gl.UseProgram(gradient_.id);
  gl.Uniform4f(gradient_.Uniform("uTop"), top.r, top.g, top.b, 1.0f);
  gl.Uniform4f(gradient_.Uniform("uBottom"), bottom.r, bottom.g, bottom.b, 1.0f);
  context_.DrawFullScreen();
}

// --- meshes ---

GlRenderer::Surface GlRenderer::SurfaceOf(const DrawItem& item, const GpuMesh& m, engine::AssetCatalog& catalog) {
  const engine::Material* mat = item.material.get();
  Surface s;
  s.color = MaterialColor(mat);
  s.emission = mat && mat->HasColor(engine::kEmissionColorProperty) ? mat->GetColor(engine::kEmissionColorProperty)
                                                                     : Color::Black();
  s.glossiness = std::clamp(mat && mat->HasFloat("_Glossiness") ? mat->GetFloat("_Glossiness") : 0.5f, 0.0f, 1.0f);
  s.metallic = std::clamp(mat && mat->HasFloat("_Metallic") ? mat->GetFloat("_Metallic") : 0.0f, 0.0f, 1.0f);
  s.lit = (!mat || !IsUnlitShader(mat->Shader()));
  s.texture = mat ? textures_.MaterialTexture(*mat, catalog) : textures_.White();
  if (m.placeholder) {
    s.color = Color(0.6f, 0.6f, 0.6f, s.color.a);
    s.emission = Color::Black();
    s.texture = textures_.White();
  }
  return s;
}

bool GlRenderer::UseSurface(const RenderFrame& f, const Surface& s, const Mat4& model, const glm::mat3& normalMatrix) {
  GlMeshPrograms::Program* p = meshPrograms_.Bind(s.lit, s.texture != textures_.White(), f);
  if (!p) return false;
  gl.UniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(model));
  gl.UniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  gl.Uniform4f(p->color, s.color.r, s.color.g, s.color.b, s.color.a);
  gl.Uniform3f(p->emission, s.emission.r, s.emission.g, s.emission.b);
  // Glossiness 0..1 maps to a Blinn-Phong exponent of 2 .. 2048, normalised to keep the energy.
  const float shininess = std::exp2(10.0f * s.glossiness + 1.0f);
  gl.Uniform2f(p->specular, shininess, (shininess + 8.0f) / 25.1327f);
  gl.Uniform1f(p->metallic, s.metallic);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, s.texture);
  return true;
}

void GlRenderer::DrawMesh(const RenderFrame& f, const DrawItem& item, engine::AssetCatalog& catalog) {
  const glm::mat3 linear(item.model);
  const float det = glm::determinant(linear);
  if (std::fabs(det) < 1e-12f) return;  // scaled to nothing
  const GpuMesh& m = meshes_.MeshFor(*item.mesh);
  if (m.indexCount == 0) return;
  if (!UseSurface(f, SurfaceOf(item, m, catalog), item.model, glm::transpose(glm::inverse(linear)))) return;
  // A mirroring transform turns the winding round.
  gl.FrontFace(det > 0.0f ? GL_CW : GL_CCW);
  gl.BindVertexArray(m.vao);
  gl.DrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
  ++context_.Stats().drawCalls;
  ++context_.Stats().meshes;
}

void GlRenderer::DrawOpaque(const RenderFrame& f, engine::AssetCatalog& catalog) {
  // Opaque meshes of one look are joined into one draw, their vertices moved to world space
  // here: a software rasteriser pays more for each draw call than for the vertices. Inside a
  // batch the triangles keep the front-to-back order of their meshes.
  struct Batch {
    Surface surface;
    std::size_t firstIndex = 0;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
  };
  std::vector<Batch> batches;
  for (const DrawItem& item : f.opaque) {
    const glm::mat3 linear(item.model);
    const float det = glm::determinant(linear);
    if (std::fabs(det) < 1e-12f) continue;  // scaled to nothing
    const GpuMesh& m = meshes_.MeshFor(*item.mesh);
    if (m.indexCount == 0 || !m.geometry) continue;
    const Surface surface = SurfaceOf(item, m, catalog);
    auto it = std::find_if(batches.begin(), batches.end(), [&](const Batch& b) { return b.surface == surface; });
    if (it == batches.end()) {
      batches.push_back({surface, 0, {}, {}});
      it = batches.end() - 1;
    }
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const auto base = static_cast<std::uint32_t>(it->vertices.size());
    for (const MeshVertex& v : m.geometry->vertices) {
      const glm::vec4 p = item.model * glm::vec4(v.position, 1.0f);
      it->vertices.push_back({Vec3(p), normalMatrix * v.normal, v.uv});
    }
    const auto& idx = m.geometry->indices;
    if (det > 0.0f) {
      for (std::uint32_t i : idx) it->indices.push_back(base + i);
    } else {
      // Mirrored: turn each triangle round to keep the front faces clockwise.
      for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        it->indices.insert(it->indices.end(), {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
      }
    }
    ++context_.Stats().meshes;
  }
  if (batches.empty()) return;

  std::vector<MeshVertex>& vertices = batchVertices_;
  std::vector<std::uint32_t>& indices = batchIndices_;
  vertices.clear();
  indices.clear();
  for (Batch& b : batches) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    b.firstIndex = indices.size();
    vertices.insert(vertices.end(), b.vertices.begin(), b.vertices.end());
    for (std::uint32_t i : b.indices) indices.push_back(base + i);
  }
  gl.BindVertexArray(batchVao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, batchVbo_);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                GL_STREAM_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo_);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                indices.data(), GL_STREAM_DRAW);
  gl.FrontFace(GL_CW);
  const Mat4 identity(1.0f);
  const glm::mat3 identity3(1.0f);
  for (const Batch& b : batches) {
    if (!UseSurface(f, b.surface, identity, identity3)) continue;
    gl.BindVertexArray(batchVao_);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(b.firstIndex * sizeof(std::uint32_t)));
    ++context_.Stats().drawCalls;
  }
}

void GlRenderer::DrawBlended(const RenderFrame& f, engine::AssetCatalog& catalog) {
  // Sprites, trails and lines from one stream buffer, meshes as they come.
  flat_.Clear();
  std::vector<FlatBatch> batches(f.blended.size());
  for (std::size_t i = 0; i < f.blended.size(); ++i) {
    if (f.blended[i].kind != DrawKind::Mesh) flat_.Build(f, f.blended[i], catalog, batches[i]);
  }
  if (!flat_.Vertices().empty()) flat_.Upload();
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl.DepthMask(GL_FALSE);
  for (std::size_t i = 0; i < f.blended.size(); ++i) {
    const DrawItem& item = f.blended[i];
    ++context_.Stats().blended;
    if (item.kind == DrawKind::Mesh) {
      gl.Enable(GL_CULL_FACE);
      DrawMesh(f, item, catalog);
    } else {
      gl.Disable(GL_CULL_FACE);
      meshPrograms_.Unbound();
      flat_.Draw({batches[i]}, f.camera.viewProjection);
    }
  }
  gl.DepthMask(GL_TRUE);
  gl.Disable(GL_BLEND);
}

void GlRenderer::Draw(const RenderFrame& f, engine::AssetCatalog& catalog, GLuint target) {
  RenderStats& stats = context_.Stats();
  stats = {};
  if (f.width <= 0 || f.height <= 0) return;
  ++frameCount_;
  if (frameCount_ % 300 == 0) textures_.Sweep();

  // The scene goes straight into the target unless multisampling or a pass that reads the
  // scene image (anti-aliasing, grading, camera effects) needs it in a texture. Bloom alone
  // reads the target back through a blit and adds its glow on top.
  const int compositeKey = GlPostProcess::CompositeKey(f);
  const bool bloom = compositeKey & GlPostProcess::kCompositeBloom;
  const bool composite = compositeKey & ~GlPostProcess::kCompositeBloom;
  const bool direct = f.post.msaaSamples == 0 && !composite;
  if (!direct) scene_.Ensure(f.width, f.height, f.post.msaaSamples);
  const GLuint msaaFbo = direct ? 0 : scene_.MultisampledFbo();
  stats.msaaSamples = msaaFbo ? f.post.msaaSamples : 0;
  stats.fxaa = f.post.fxaa;
  gl.BindFramebuffer(GL_FRAMEBUFFER, direct ? target : msaaFbo ? msaaFbo : scene_.ImageFbo());
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_BLEND);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  DrawBackground(f);

  if (f.camera.valid) {
    meshPrograms_.BeginFrame(f, frameCount_);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    DrawOpaque(f, catalog);
    DrawBlended(f, catalog);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
  }

  if (msaaFbo) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.ImageFbo());
    gl.BlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (composite) {
    if (bloom) post_.RunBloom(f, scene_.ImageFbo());
    post_.Composite(f, scene_.ImageTexture(), target);
  } else {
    if (!direct) {
      gl.BindFramebuffer(GL_READ_FRAMEBUFFER, scene_.ImageFbo());
      gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
      gl.BlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (bloom) {
      post_.RunBloom(f, target);
      post_.AddBloom(f, target);
    }
  }
  interface_.Draw(f, target);
  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
}

}  // namespace desktop
