// The desktop renderer's passes and GPU resources.
#include "platform/desktop/GlRenderer.h"

#include "engine/Assets.h"
#include "engine/Node.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Text.h"
#include "engine/render/TrailRenderer.h"
#include "platform/desktop/MeshGeometry.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace desktop {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

GLint MinFilter(engine::FilterMode f, bool mipmaps) {
  if (f == engine::FilterMode::Point) return mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
  if (f == engine::FilterMode::Trilinear && mipmaps) return GL_LINEAR_MIPMAP_LINEAR;
  return mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
}

void SetSampling(engine::FilterMode filter, engine::WrapMode wrap, bool mipmaps) {
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(filter, mipmaps));
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR);
  const GLint w = wrap == engine::WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
}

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

// Attribute pointers of MeshVertex for the bound vertex array and buffer.
void SetMeshLayout() {
  const GLsizei stride = sizeof(MeshVertex);
  gl.EnableVertexAttribArray(kAttribPosition);
  gl.VertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                         reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  gl.EnableVertexAttribArray(kAttribNormal);
  gl.VertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  gl.EnableVertexAttribArray(kAttribUv);
  gl.VertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
}

bool IsUnlitShader(const std::string& shader) {
  return shader == "Unlit" || shader == "Sprite" || shader == "Line" || shader == "Ui";
}

Color MaterialColor(const engine::Material* m) {
  return m && m->HasColor(engine::kColorProperty) ? m->GetColor() : Color::White();
}

Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

GlRenderer::GlRenderer(bool es, LogFn log) : es_(es), log_(std::move(log)) {}

GlRenderer::~GlRenderer() {
  for (auto& [name, m] : meshes_) {
    gl.DeleteVertexArrays(1, &m.vao);
    gl.DeleteBuffers(1, &m.vbo);
    gl.DeleteBuffers(1, &m.ibo);
  }
  for (auto& [key, t] : codeTextures_) gl.DeleteTextures(1, &t.id);
  for (auto& [key, t] : fileTextures_) gl.DeleteTextures(1, &t.id);
  for (GLuint p : {flat_.id, gradient_.id, prefilter_.id, down_.id, up_.id, bloomAdd_.id}) {
    if (p) gl.DeleteProgram(p);
  }
  for (auto& [key, m] : meshPrograms_) {
    if (m.program.id) gl.DeleteProgram(m.program.id);
  }
  for (auto& [key, c] : compositePrograms_) {
    if (c.id) gl.DeleteProgram(c.id);
  }
  EnsureSceneTargets(0, 0, 0);
  EnsureBloomTargets(0, 0, 0, 0);
  if (gridTarget_.fbo) gl.DeleteFramebuffers(1, &gridTarget_.fbo);
  if (gridTarget_.texture) gl.DeleteTextures(1, &gridTarget_.texture);
  if (emptyVao_) gl.DeleteVertexArrays(1, &emptyVao_);
  if (flatVao_) gl.DeleteVertexArrays(1, &flatVao_);
  if (flatVbo_) gl.DeleteBuffers(1, &flatVbo_);
  if (batchVao_) gl.DeleteVertexArrays(1, &batchVao_);
  if (batchVbo_) gl.DeleteBuffers(1, &batchVbo_);
  if (batchIbo_) gl.DeleteBuffers(1, &batchIbo_);
  if (whiteTexture_) gl.DeleteTextures(1, &whiteTexture_);
  if (fontTexture_) gl.DeleteTextures(1, &fontTexture_);
}

bool GlRenderer::Init(std::string& error) {
  const struct {
    const char* label;
    const char* vs;
    const char* fs;
    ShaderProgram* out;
  } programs[] = {
      {"flat", shaders::kFlatVertex, shaders::kFlatFragment, &flat_},
      {"gradient", shaders::kFullScreenVertex, shaders::kGradientFragment, &gradient_},
      {"bloom prefilter", shaders::kFullScreenVertex, shaders::kBloomPrefilterFragment, &prefilter_},
      {"bloom down", shaders::kFullScreenVertex, shaders::kBloomDownFragment, &down_},
      {"bloom up", shaders::kFullScreenVertex, shaders::kBloomUpFragment, &up_},
      {"bloom add", shaders::kFullScreenVertex, shaders::kBloomAddFragment, &bloomAdd_},
  };
  for (const auto& p : programs) {
    if (!BuildProgram(es_, p.label, p.vs, p.fs, *p.out, error)) return false;
  }
  // The commonest mesh programs up front, so that a broken driver shows at start.
  RenderFrame probe;
  if (!BindMeshProgram(true, false, probe) || !BindMeshProgram(false, false, probe)) {
    error = "mesh program: cannot be built";
    return false;
  }
  gl.GenVertexArrays(1, &emptyVao_);

  gl.GenVertexArrays(1, &flatVao_);
  gl.GenBuffers(1, &flatVbo_);
  gl.BindVertexArray(flatVao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, flatVbo_);
  const GLsizei stride = sizeof(FlatVertex);
  gl.EnableVertexAttribArray(kAttribPosition);
  gl.VertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  gl.EnableVertexAttribArray(kAttribUv);
  gl.VertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  gl.EnableVertexAttribArray(kAttribColor);
  gl.VertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  gl.BindVertexArray(0);

  gl.GenVertexArrays(1, &batchVao_);
  gl.GenBuffers(1, &batchVbo_);
  gl.GenBuffers(1, &batchIbo_);
  gl.BindVertexArray(batchVao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, batchVbo_);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo_);
  SetMeshLayout();
  gl.BindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  gl.GenTextures(1, &whiteTexture_);
  gl.BindTexture(GL_TEXTURE_2D, whiteTexture_);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  SetSampling(engine::FilterMode::Point, engine::WrapMode::Clamp, false);

  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);

  const GLubyte* name = gl.GetString(GL_RENDERER);
  const std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "swrast"}) {
    if (renderer.find(soft) != std::string::npos) softwareRasterizer_ = true;
  }
  return true;
}

void GlRenderer::AdaptToDevice(RenderFrame& frame) const {
  // A software rasteriser pays three to four times the frame for multisampling, and about a
  // frame at 60 Hz for each full-screen pass that samples a texture (FXAA): anti-aliasing stays
  // off there.
  if (Cut()) {
    frame.post.msaaSamples = 0;
    frame.post.fxaa = false;
  }
}

void GlRenderer::LogOnce(const std::string& key, const std::string& line) {
  if (logged_.insert(key).second && log_) log_(line);
}

// --- resources ---

const GlRenderer::GpuMesh& GlRenderer::MeshFor(const engine::Mesh& mesh) {
  const std::string key = mesh.name + '\x1f' + std::to_string(static_cast<int>(mesh.shape));
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;

  MeshGeometry geometry = GeometryForMesh(mesh);
  // Names the catalogue could not resolve were reported there already; a model file nothing can
  // build is reported here.
  if (geometry.placeholder && !mesh.IsPlaceholder()) {
    LogOnce("mesh:" + mesh.name, "renderer: cannot build mesh \"" + mesh.name + "\"; drawn as a placeholder");
  }
  GpuMesh m;
  m.placeholder = geometry.placeholder;
  m.indexCount = static_cast<GLsizei>(geometry.indices.size());
  m.geometry = std::make_shared<MeshGeometry>(geometry);
  gl.GenVertexArrays(1, &m.vao);
  gl.GenBuffers(1, &m.vbo);
  gl.GenBuffers(1, &m.ibo);
  gl.BindVertexArray(m.vao);
  gl.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(MeshVertex)),
                geometry.vertices.data(), GL_STATIC_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(std::uint32_t)),
                geometry.indices.data(), GL_STATIC_DRAW);
  SetMeshLayout();
  gl.BindVertexArray(0);
  return meshes_.emplace(key, m).first->second;
}

GLuint GlRenderer::TextureOf(const engine::Texture& texture, const std::shared_ptr<const engine::Texture>& keep,
                             int& width, int& height) {
  if (!texture.HasPixels()) {
    if (texture.path.empty()) return whiteTexture_;
    return FileTexture(texture.path, width, height, texture.filterMode, texture.wrapMode);
  }
  GpuTexture& t = codeTextures_[&texture];
  if (!t.source && keep) t.source = keep;
  const int filter = static_cast<int>(texture.filterMode), wrap = static_cast<int>(texture.wrapMode);
  if (!t.id || t.revision != texture.Revision() || t.width != texture.Width() || t.height != texture.Height()) {
    if (!t.id) gl.GenTextures(1, &t.id);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(texture.Pixels().size() * 4);
    for (const Color& c : texture.Pixels()) {
      bytes.insert(bytes.end(), {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
    }
    gl.BindTexture(GL_TEXTURE_2D, t.id);
    // Rows from the bottom row: GL's first row is the bottom one as well.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  bytes.data());
    if (texture.mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
    t.revision = texture.Revision();
    t.width = texture.Width();
    t.height = texture.Height();
    t.filter = -1;
  }
  if (t.filter != filter || t.wrap != wrap) {
    gl.BindTexture(GL_TEXTURE_2D, t.id);
    SetSampling(texture.filterMode, texture.wrapMode, texture.mipmaps);
    t.filter = filter;
    t.wrap = wrap;
  }
  width = t.width;
  height = t.height;
  return t.id;
}

GLuint GlRenderer::FileTexture(const std::string& path, int& width, int& height, engine::FilterMode filter,
                               engine::WrapMode wrap) {
  auto it = fileTextures_.find(path);
  if (it == fileTextures_.end()) {
    GpuTexture t;
    ImageRgba image;
    std::string error;
    if (!LoadImageFile(path, image, error)) {
      LogOnce("image:" + path, "renderer: " + error);
      t.id = 0;
    } else {
      image.FlipRows();  // files list the top row first; GL starts at the bottom
      gl.GenTextures(1, &t.id);
      gl.BindTexture(GL_TEXTURE_2D, t.id);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.pixels.data());
      gl.GenerateMipmap(GL_TEXTURE_2D);
      t.width = image.width;
      t.height = image.height;
    }
    it = fileTextures_.emplace(path, t).first;
  }
  GpuTexture& t = it->second;
  if (!t.id) return whiteTexture_;
  const int f = static_cast<int>(filter), w = static_cast<int>(wrap);
  if (t.filter != f || t.wrap != w) {
    gl.BindTexture(GL_TEXTURE_2D, t.id);
    SetSampling(filter, wrap, true);
    t.filter = f;
    t.wrap = w;
  }
  width = t.width;
  height = t.height;
  return t.id;
}

GLuint GlRenderer::MaterialTexture(const engine::Material& material, engine::AssetCatalog& catalog) {
  if (material.texture.empty()) return whiteTexture_;
  std::shared_ptr<engine::Texture> texture = catalog.FindTexture(material.texture);
  if (!texture) return whiteTexture_;
  int w = 0, h = 0;
  return TextureOf(*texture, texture, w, h);
}

GLuint GlRenderer::SpriteTexture(const engine::Sprite& sprite, int& width, int& height) {
  width = height = 1;
  if (sprite.texture) return TextureOf(*sprite.texture, sprite.texture, width, height);
  if (!sprite.texturePath.empty()) {
    return FileTexture(sprite.texturePath, width, height, engine::FilterMode::Bilinear, engine::WrapMode::Clamp);
  }
  return whiteTexture_;
}

void GlRenderer::SweepTextures() {
  // Code-made textures nobody else holds any more.
  for (auto it = codeTextures_.begin(); it != codeTextures_.end();) {
    if (it->second.source.use_count() == 1) {
      gl.DeleteTextures(1, &it->second.id);
      it = codeTextures_.erase(it);
    } else {
      ++it;
    }
  }
}

// --- targets ---

void GlRenderer::EnsureSceneTargets(int width, int height, int samples) {
  if (width == scene_.width && height == scene_.height && samples == sceneSamples_ && (scene_.fbo || width == 0)) return;
  if (scene_.fbo) gl.DeleteFramebuffers(1, &scene_.fbo);
  if (scene_.texture) gl.DeleteTextures(1, &scene_.texture);
  if (sceneDepth_) gl.DeleteRenderbuffers(1, &sceneDepth_);
  if (msaaFbo_) gl.DeleteFramebuffers(1, &msaaFbo_);
  if (msaaColor_) gl.DeleteRenderbuffers(1, &msaaColor_);
  if (msaaDepth_) gl.DeleteRenderbuffers(1, &msaaDepth_);
  scene_ = {};
  sceneDepth_ = msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
  sceneSamples_ = samples;
  if (width <= 0 || height <= 0) return;

  scene_.width = width;
  scene_.height = height;
  scene_.texture = MakeColorTexture(width, height, GL_LINEAR);
  gl.GenFramebuffers(1, &scene_.fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_.texture, 0);
  gl.GenRenderbuffers(1, &sceneDepth_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);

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
        LogOnce("msaa", "renderer: no multisampled framebuffer; drawing without multisampling");
        gl.DeleteFramebuffers(1, &msaaFbo_);
        gl.DeleteRenderbuffers(1, &msaaColor_);
        gl.DeleteRenderbuffers(1, &msaaDepth_);
        msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
      }
    }
  }
}

void GlRenderer::EnsureBloomTargets(int width, int height, int levels, int steps) {
  if (!bloom_.empty() && bloom_[0].width == width && bloom_[0].height == height &&
      static_cast<int>(bloom_.size()) == levels && static_cast<int>(bloomSteps_.size()) == steps) {
    return;
  }
  auto release = [](std::vector<RenderTarget>& list) {
    for (RenderTarget& t : list) {
      gl.DeleteFramebuffers(1, &t.fbo);
      gl.DeleteTextures(1, &t.texture);
    }
    list.clear();
  };
  release(bloom_);
  release(bloomSteps_);
  if (levels <= 0) return;
  auto make = [](int w, int h) {
    RenderTarget t;
    t.width = std::max(1, w);
    t.height = std::max(1, h);
    t.texture = MakeColorTexture(t.width, t.height, GL_LINEAR);
    gl.GenFramebuffers(1, &t.fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    return t;
  };
  // The halving steps end at the pyramid's first size.
  for (int i = steps - 1; i >= 0; --i) bloomSteps_.push_back(make(width << i, height << i));
  for (int i = 0; i < levels; ++i) bloom_.push_back(make(width >> i, height >> i));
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

void GlRenderer::DrawFullScreen() {
  gl.BindVertexArray(emptyVao_);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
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
  DrawFullScreen();
}

void GlRenderer::PrepareLights(const RenderFrame& f) {
  FrameLights& l = lights_;
  l = {};
  for (const LightInfo& light : f.lights) {
    if (light.type == engine::LightType::Directional) {
      l.dirDirection.push_back(glm::normalize(light.direction));
      l.dirColor.push_back(light.color);
    } else {
      l.pointPosition.push_back(light.position);
      l.pointColor.push_back(light.color);
      l.pointDirection.push_back(glm::normalize(light.direction));
      l.pointParams.push_back(
          {1.0f / light.range, light.type == engine::LightType::Spot ? light.spotCosHalfAngle : -2.0f});
    }
  }
}

GlRenderer::MeshProgram* GlRenderer::BindMeshProgram(bool lit, bool textured, const RenderFrame& f) {
  const int dirs = lit ? static_cast<int>(lights_.dirDirection.size()) : 0;
  const int points = lit ? static_cast<int>(lights_.pointPosition.size()) : 0;
  const bool fog = f.fog && f.fogDensity > 0.0f;
  const bool ortho = f.camera.orthographic;
  const int key = (lit ? 1 << 16 : 0) | (textured ? 1 << 17 : 0) | (fog ? 1 << 18 : 0) | (ortho ? 1 << 19 : 0) |
                  (dirs << 8) | points;
  auto it = meshPrograms_.find(key);
  if (it == meshPrograms_.end()) {
    MeshProgram m;
    const std::string defines = "#define LIT " + std::to_string(lit ? 1 : 0) + "\n#define TEXTURED " +
                                std::to_string(textured ? 1 : 0) + "\n#define FOG " + std::to_string(fog ? 1 : 0) +
                                "\n#define ORTHOGRAPHIC " + std::to_string(ortho ? 1 : 0) +
                                "\n#define DIRECTIONAL_COUNT " + std::to_string(dirs) + "\n#define POINT_COUNT " +
                                std::to_string(points) + "\n";
    std::string error;
    if (!BuildProgram(es_, "mesh", shaders::kMeshVertex, shaders::kMeshFragment, m.program, error, defines)) {
      if (!programError_) LogOnce("mesh program", "renderer: " + error);
      programError_ = true;
      return nullptr;
    }
    const ShaderProgram& p = m.program;
    m.model = p.Uniform("uModel");
    m.normalMatrix = p.Uniform("uNormalMatrix");
    m.color = p.Uniform("uColor");
    m.emission = p.Uniform("uEmission");
    m.specular = p.Uniform("uSpecular");
    m.metallic = p.Uniform("uMetallic");
    m.viewProjection = p.Uniform("uViewProjection");
    m.texture = p.Uniform("uTexture");
    m.ambient = p.Uniform("uAmbient");
    m.cameraPosition = p.Uniform("uCameraPosition");
    m.cameraForward = p.Uniform("uCameraForward");
    m.fog = p.Uniform("uFog");
    m.dirDirection = p.Uniform("uDirectionalDirection");
    m.dirColor = p.Uniform("uDirectionalColor");
    m.dirHalf = p.Uniform("uDirectionalHalf");
    m.pointPosition = p.Uniform("uPointPosition");
    m.pointColor = p.Uniform("uPointColor");
    m.pointDirection = p.Uniform("uPointDirection");
    m.pointParams = p.Uniform("uPointParams");
    it = meshPrograms_.emplace(key, m).first;
  }
  MeshProgram& m = it->second;
  if (currentMesh_ != &m) {
    gl.UseProgram(m.program.id);
    currentMesh_ = &m;
  }
  if (m.frameSet == frameCount_) return &m;
  m.frameSet = frameCount_;
  gl.UniformMatrix4fv(m.viewProjection, 1, GL_FALSE, glm::value_ptr(f.camera.viewProjection));
  gl.Uniform1i(m.texture, 0);
  gl.Uniform3f(m.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
  if (dirs > 0) {
    gl.Uniform3fv(m.dirDirection, dirs, glm::value_ptr(lights_.dirDirection[0]));
    gl.Uniform3fv(m.dirColor, dirs, glm::value_ptr(lights_.dirColor[0]));
    std::vector<Vec3> half;
    for (const Vec3& d : lights_.dirDirection) {
      const Vec3 h = -d - f.camera.forward;
      half.push_back(glm::length(h) > 1e-6f ? glm::normalize(h) : -f.camera.forward);
    }
    gl.Uniform3fv(m.dirHalf, dirs, glm::value_ptr(half[0]));
  }
  if (points > 0) {
    gl.Uniform3fv(m.pointPosition, points, glm::value_ptr(lights_.pointPosition[0]));
    gl.Uniform3fv(m.pointColor, points, glm::value_ptr(lights_.pointColor[0]));
    gl.Uniform3fv(m.pointDirection, points, glm::value_ptr(lights_.pointDirection[0]));
    gl.Uniform2fv(m.pointParams, points, glm::value_ptr(lights_.pointParams[0]));
  }
  const CameraView& c = f.camera;
  gl.Uniform3f(m.cameraPosition, c.position.x, c.position.y, c.position.z);
  gl.Uniform3f(m.cameraForward, c.forward.x, c.forward.y, c.forward.z);
  gl.Uniform4f(m.fog, f.fogColor.r, f.fogColor.g, f.fogColor.b, fog ? f.fogDensity : 0.0f);
  return &m;
}

GlRenderer::Surface GlRenderer::SurfaceOf(const DrawItem& item, const GpuMesh& m, engine::AssetCatalog& catalog) {
  const engine::Material* mat = item.material.get();
  Surface s;
  s.color = MaterialColor(mat);
  s.emission = mat && mat->HasColor(engine::kEmissionColorProperty) ? mat->GetColor(engine::kEmissionColorProperty)
                                                                     : Color::Black();
  s.glossiness = std::clamp(mat && mat->HasFloat("_Glossiness") ? mat->GetFloat("_Glossiness") : 0.5f, 0.0f, 1.0f);
  s.metallic = std::clamp(mat && mat->HasFloat("_Metallic") ? mat->GetFloat("_Metallic") : 0.0f, 0.0f, 1.0f);
  s.lit = (!mat || !IsUnlitShader(mat->Shader()));
  s.texture = mat ? MaterialTexture(*mat, catalog) : whiteTexture_;
  if (m.placeholder) {
    s.color = Color(0.6f, 0.6f, 0.6f, s.color.a);
    s.emission = Color::Black();
    s.texture = whiteTexture_;
  }
  return s;
}

bool GlRenderer::UseSurface(const RenderFrame& f, const Surface& s, const Mat4& model, const glm::mat3& normalMatrix) {
  MeshProgram* p = BindMeshProgram(s.lit, s.texture != whiteTexture_, f);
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
  const GpuMesh& m = MeshFor(*item.mesh);
  if (m.indexCount == 0) return;
  if (!UseSurface(f, SurfaceOf(item, m, catalog), item.model, glm::transpose(glm::inverse(linear)))) return;
  // A mirroring transform turns the winding round.
  gl.FrontFace(det > 0.0f ? GL_CW : GL_CCW);
  gl.BindVertexArray(m.vao);
  gl.DrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  ++stats_.meshes;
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
    const GpuMesh& m = MeshFor(*item.mesh);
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
    ++stats_.meshes;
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
    ++stats_.drawCalls;
  }
}

void GlRenderer::AppendRibbon(const CameraView& cam, const std::vector<Vec3>& pts,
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
      flatVertices_.push_back({p.x, p.y, p.z, u, w, c.r, c.g, c.b, c.a});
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

void GlRenderer::BuildFlat(const RenderFrame& f, const DrawItem& item, engine::AssetCatalog& catalog,
                           FlatBatch& batch) {
  batch.mode = GL_TRIANGLES;
  batch.first = static_cast<GLint>(flatVertices_.size());
  batch.count = 0;
  batch.texture = whiteTexture_;
  const engine::Material* mat = item.material.get();
  const Color materialColor = MaterialColor(mat);
  const CameraView& cam = f.camera;

  if (item.kind == DrawKind::Sprite) {
    const engine::Sprite& s = *item.sprite;
    int tw = 1, th = 1;
    batch.texture = s.placeholder ? whiteTexture_ : SpriteTexture(s, tw, th);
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
      flatVertices_.push_back({p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a});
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

  if (mat) batch.texture = MaterialTexture(*mat, catalog);  // ribbons take the material's texture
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

void GlRenderer::DrawFlatBatches(const std::vector<FlatBatch>& batches, const Mat4& viewProjection) {
  gl.UseProgram(flat_.id);
  gl.UniformMatrix4fv(flat_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  gl.Uniform1i(flat_.Uniform("uTexture"), 0);
  gl.Uniform4f(flat_.Uniform("uTint"), 1, 1, 1, 1);
  gl.BindVertexArray(flatVao_);
  gl.ActiveTexture(GL_TEXTURE0);
  int alphaMode = -1;
  for (const FlatBatch& b : batches) {
    if (b.count == 0) continue;
    if (alphaMode != (b.alphaTexture ? 1 : 0)) {
      alphaMode = b.alphaTexture ? 1 : 0;
      gl.Uniform1i(flat_.Uniform("uAlphaTexture"), alphaMode);
    }
    gl.BindTexture(GL_TEXTURE_2D, b.texture);
    gl.DrawArrays(b.mode, b.first, b.count);
    ++stats_.drawCalls;
  }
}

void GlRenderer::RunBloom(const RenderFrame& f, GLuint source) {
  const engine::BloomSettings& s = f.post.bloomSettings;
  // The pyramid starts at half size (quarter at quality 0); in software a size smaller again,
  // since there every pass pays for each pixel it reads.
  int shift = f.qualityLevel >= 1 ? 1 : 2;
  if (Cut()) ++shift;
  const int w0 = std::max(1, f.width >> shift), h0 = std::max(1, f.height >> shift);
  // Pyramid depth from the image size and the diffusion: wider glow for larger diffusion.
  const float logSize = std::log2(static_cast<float>(std::max(w0, h0))) + std::min(s.diffusion, 10.0f) - 10.0f;
  const int levels = std::clamp(static_cast<int>(std::floor(logSize)), 1, 8);
  EnsureBloomTargets(w0, h0, levels, Cut() ? 1 : shift);
  stats_.bloomLevels = levels;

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
  DrawFullScreen();

  gl.UseProgram(down_.id);
  gl.Uniform1i(down_.Uniform("uSource"), 0);
  for (int i = 1; i < levels; ++i) {
    const RenderTarget& src = bloom_[static_cast<std::size_t>(i - 1)];
    const RenderTarget& dst = bloom_[static_cast<std::size_t>(i)];
    gl.Uniform2f(down_.Uniform("uTexel"), 1.0f / static_cast<float>(src.width), 1.0f / static_cast<float>(src.height));
    gl.BindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    gl.Viewport(0, 0, dst.width, dst.height);
    gl.BindTexture(GL_TEXTURE_2D, src.texture);
    DrawFullScreen();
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
    DrawFullScreen();
  }
  gl.Disable(GL_BLEND);
}

Color GlRenderer::BloomColor(const RenderFrame& f) {
  // The intensity control is perceptual: 0 adds nothing, every +10 doubles (1 + glow).
  const float k = std::exp2(f.post.bloomSettings.intensity / 10.0f) - 1.0f;
  const Color& tint = f.post.bloomSettings.tint;
  return {tint.r * k, tint.g * k, tint.b * k, 1.0f};
}

void GlRenderer::AddBloom(const RenderFrame& f, GLuint target) {
  if (Cut()) {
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
  DrawFullScreen();
  gl.Disable(GL_BLEND);
}

void GlRenderer::AddBloomGrid(const RenderFrame& f, GLuint target) {
  // In software, a full-size pass that samples a texture costs about a frame at 60 Hz, so the
  // glow is read back at a sixteenth of the size and drawn as a grid of vertex-coloured quads
  // (colour interpolation is almost free there); cells without glow are left out.
  const int gw = std::max(2, f.width / 16), gh = std::max(2, f.height / 16);
  if (gridTarget_.width != gw || gridTarget_.height != gh) {
    if (gridTarget_.fbo) gl.DeleteFramebuffers(1, &gridTarget_.fbo);
    if (gridTarget_.texture) gl.DeleteTextures(1, &gridTarget_.texture);
    gridTarget_.width = gw;
    gridTarget_.height = gh;
    gridTarget_.texture = MakeColorTexture(gw, gh, GL_LINEAR);
    gl.GenFramebuffers(1, &gridTarget_.fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, gridTarget_.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gridTarget_.texture, 0);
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
  flatVertices_.clear();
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
      flatVertices_.insert(flatVertices_.end(), {a, b, c, b, d, c});
    }
  }
  if (flatVertices_.empty()) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  gl.BindBuffer(GL_ARRAY_BUFFER, flatVbo_);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatVertices_.size() * sizeof(FlatVertex)),
                flatVertices_.data(), GL_STREAM_DRAW);
  FlatBatch batch;
  batch.mode = GL_TRIANGLES;
  batch.count = static_cast<GLsizei>(flatVertices_.size());
  batch.texture = whiteTexture_;
  DrawFlatBatches({batch}, Mat4(1.0f));
  gl.Disable(GL_BLEND);
}

int GlRenderer::CompositeKey(const RenderFrame& f) const {
  const PostSettings& post = f.post;
  const bool effects = post.hasCameraEffects;
  int key = 0;
  if (post.fxaa) key |= 1;
  if (effects && post.sharpen.enabled && post.sharpen.amount > 0.0f) key |= 2;
  if (post.bloom) key |= 4;
  if (post.colorGrading.enabled) key |= 8;
  if (effects && (post.brightness.enabled || post.gammaCorrection.enabled)) key |= 16;
  if (effects && post.colorize.enabled && post.colorize.amount > 0.0f) key |= 32;
  if (post.vignette.enabled && post.vignette.intensity > 0.0f) key |= 64;
  return key;
}

void GlRenderer::Composite(const RenderFrame& f, GLuint target) {
  const PostSettings& post = f.post;
  const int key = CompositeKey(f);
  auto it = compositePrograms_.find(key);
  if (it == compositePrograms_.end()) {
    std::string defines;
    const char* names[] = {"FXAA", "SHARPEN", "BLOOM", "GRADING", "TONE", "COLORIZE", "VIGNETTE"};
    for (int i = 0; i < 7; ++i) defines += std::string("#define ") + names[i] + ((key >> i) & 1 ? " 1\n" : " 0\n");
    ShaderProgram program;
    std::string error;
    if (!BuildProgram(es_, "composite", shaders::kFullScreenVertex, shaders::kCompositeFragment, program, error,
                      defines)) {
      LogOnce("composite", "renderer: " + error);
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
  gl.BindTexture(GL_TEXTURE_2D, post.bloom && !bloom_.empty() ? bloom_[0].texture : whiteTexture_);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, scene_.texture);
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
  DrawFullScreen();
}

bool GlRenderer::EnsureFont(const std::string& contentRoot) {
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
    LogOnce("font:" + path, "renderer: " + error);
  }
  if (!font_.Loaded()) {
    LogOnce("font", "renderer: no font found; interface text is not drawn");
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

void GlRenderer::DrawInterface(const RenderFrame& f, GLuint target) {
  if (f.ui.empty()) return;
  flatVertices_.clear();
  std::vector<FlatBatch> batches;
  auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c) {
    const FlatVertex a{x0, y0, 0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, 0, u1, v0, c.r, c.g, c.b, c.a},
        d{x0, y1, 0, u0, v1, c.r, c.g, c.b, c.a}, e{x1, y1, 0, u1, v1, c.r, c.g, c.b, c.a};
    flatVertices_.insert(flatVertices_.end(), {a, b, d, b, e, d});
  };
  auto begin = [&](GLuint texture, bool alpha) {
    if (batches.empty() || batches.back().texture != texture || batches.back().alphaTexture != alpha) {
      FlatBatch b;
      b.mode = GL_TRIANGLES;
      b.first = static_cast<GLint>(flatVertices_.size());
      b.texture = texture;
      b.alphaTexture = alpha;
      batches.push_back(b);
    }
  };
  auto end = [&] { batches.back().count = static_cast<GLsizei>(flatVertices_.size()) - batches.back().first; };

  for (const UiItem& item : f.ui) {
    ++stats_.interfaceItems;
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
    GLuint texture = whiteTexture_;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
    Color c = item.color;
    if (item.sprite) {
      const engine::Sprite& s = *item.sprite;
      if (s.placeholder) {
        c = Color(0.6f, 0.6f, 0.6f, 0.5f * c.a);
      } else {
        int tw = 1, th = 1;
        texture = SpriteTexture(s, tw, th);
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
  if (flatVertices_.empty()) return;

  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl.BindBuffer(GL_ARRAY_BUFFER, flatVbo_);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatVertices_.size() * sizeof(FlatVertex)),
                flatVertices_.data(), GL_STREAM_DRAW);
  Mat4 pixels(1.0f);
  pixels[0][0] = 2.0f / static_cast<float>(f.width);
  pixels[1][1] = 2.0f / static_cast<float>(f.height);
  pixels[3][0] = -1.0f;
  pixels[3][1] = -1.0f;
  DrawFlatBatches(batches, pixels);
  gl.Disable(GL_BLEND);
}

void GlRenderer::Draw(const RenderFrame& f, engine::AssetCatalog& catalog, GLuint target) {
  stats_ = {};
  if (f.width <= 0 || f.height <= 0) return;
  ++frameCount_;
  if (frameCount_ % 300 == 0) SweepTextures();

  // The scene goes straight into the target unless multisampling or a pass that reads the
  // scene image (anti-aliasing, grading, camera effects) needs it in a texture. Bloom alone
  // reads the target back through a blit and adds its glow on top.
  const bool composite = CompositeKey(f) & ~4;
  const bool direct = f.post.msaaSamples == 0 && !composite;
  if (!direct) EnsureSceneTargets(f.width, f.height, f.post.msaaSamples);
  stats_.msaaSamples = !direct && msaaFbo_ ? f.post.msaaSamples : 0;
  stats_.fxaa = f.post.fxaa;
  gl.BindFramebuffer(GL_FRAMEBUFFER, direct ? target : msaaFbo_ ? msaaFbo_ : scene_.fbo);
  gl.Viewport(0, 0, f.width, f.height);
  gl.Disable(GL_BLEND);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  DrawBackground(f);

  if (f.camera.valid) {
    PrepareLights(f);
    currentMesh_ = nullptr;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    DrawOpaque(f, catalog);

    // Blended: sprites, trails and lines from one stream buffer, meshes as they come.
    flatVertices_.clear();
    std::vector<FlatBatch> batches(f.blended.size());
    for (std::size_t i = 0; i < f.blended.size(); ++i) {
      if (f.blended[i].kind != DrawKind::Mesh) BuildFlat(f, f.blended[i], catalog, batches[i]);
    }
    if (!flatVertices_.empty()) {
      gl.BindBuffer(GL_ARRAY_BUFFER, flatVbo_);
      gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatVertices_.size() * sizeof(FlatVertex)),
                    flatVertices_.data(), GL_STREAM_DRAW);
    }
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.DepthMask(GL_FALSE);
    for (std::size_t i = 0; i < f.blended.size(); ++i) {
      const DrawItem& item = f.blended[i];
      ++stats_.blended;
      if (item.kind == DrawKind::Mesh) {
        gl.Enable(GL_CULL_FACE);
        DrawMesh(f, item, catalog);
      } else {
        gl.Disable(GL_CULL_FACE);
        currentMesh_ = nullptr;
        DrawFlatBatches({batches[i]}, f.camera.viewProjection);
      }
    }
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
  }

  if (!direct && msaaFbo_) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
    gl.BlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (composite) {
    if (f.post.bloom) RunBloom(f, scene_.fbo);
    Composite(f, target);
  } else {
    if (!direct) {
      gl.BindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
      gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
      gl.BlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (f.post.bloom) {
      RunBloom(f, target);
      AddBloom(f, target);
    }
  }
  DrawInterface(f, target);
  gl.BindFramebuffer(GL_FRAMEBUFFER, target);
}

// --- offscreen target and read-back ---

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
