// The desktop renderer: draws a RenderFrame (RenderFrame.h) with OpenGL ES 3.0 / GL 3.3.
//
// Passes: the background gradient; opaque meshes with per-pixel lighting; blended meshes,
// sprites, trails and lines back to front; at quality 1 multisampling (the render settings'
// sample count) or, without it, FXAA when the post-processing profile asks for
// anti-aliasing; bloom on a half-resolution pyramid (quarter resolution at quality 0); one
// composite pass for bloom, colour grading, vignette and the camera's image effects; and the
// interface on top. The scene is drawn into the renderer's own framebuffers and the final
// image into the target framebuffer (0: the window).
//
// Needs a current GL context with the entry points loaded (GlWindow does both). GPU resources
// (meshes, textures, font) are made on first use and kept for the renderer's life.
#pragma once

#include "platform/desktop/FontAtlas.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlShaders.h"
#include "platform/desktop/ImageIo.h"
#include "platform/desktop/RenderFrame.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class AssetCatalog;
class Texture;
}  // namespace engine

namespace desktop {

struct RenderStats {
  int drawCalls = 0;
  int meshes = 0;
  int blended = 0;
  int interfaceItems = 0;
  int bloomLevels = 0;
  int msaaSamples = 0;
  bool fxaa = false;
};

class GlRenderer {
 public:
  using LogFn = std::function<void(const std::string&)>;

  // `es`: the context is OpenGL ES (shader prelude). `log` receives one line per problem
  // (a mesh drawn as a placeholder, an unreadable image), each reported once.
  GlRenderer(bool es, LogFn log);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Builds the programs. False with the driver's message.
  bool Init(std::string& error);

  // Gathers and draws the world's frame into `target` (width x height pixels).
  void Render(engine::World& world, int width, int height, GLuint target = 0);
  void Draw(const RenderFrame& frame, engine::AssetCatalog& catalog, GLuint target);

  const RenderStats& Stats() const { return stats_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool placeholder = false;
  };
  struct GpuTexture {
    GLuint id = 0;
    int width = 1, height = 1;
    std::uint64_t revision = 0;
    std::shared_ptr<const engine::Texture> source;  // keeps the address from being reused
    int filter = -1, wrap = -1;
  };
  struct RenderTarget {
    GLuint fbo = 0, texture = 0;
    int width = 0, height = 0;
  };
  struct FlatBatch {
    GLenum mode = GL_TRIANGLE_STRIP;
    GLint first = 0;
    GLsizei count = 0;
    GLuint texture = 0;
    bool alphaTexture = false;
  };
  struct FlatVertex {
    float x, y, z, u, v, r, g, b, a;
  };

  const GpuMesh& MeshFor(const engine::Mesh& mesh);
  GLuint TextureOf(const engine::Texture& texture, const std::shared_ptr<const engine::Texture>& keep,
                   int& width, int& height);
  GLuint FileTexture(const std::string& path, int& width, int& height, engine::FilterMode filter,
                     engine::WrapMode wrap);
  GLuint MaterialTexture(const engine::Material& material, engine::AssetCatalog& catalog);
  GLuint SpriteTexture(const engine::Sprite& sprite, int& width, int& height);
  void SweepTextures();

  void EnsureSceneTargets(int width, int height, int samples);
  void EnsureBloomTargets(int width, int height, int levels);
  void DrawBackground(const RenderFrame& frame);
  void SetMeshFrameUniforms(const RenderFrame& frame);
  void DrawMesh(const DrawItem& item, engine::AssetCatalog& catalog);
  void BuildFlat(const RenderFrame& frame, const DrawItem& item, engine::AssetCatalog& catalog, FlatBatch& batch);
  void AppendRibbon(const CameraView& camera, const std::vector<engine::Vec3>& points,
                    const std::function<float(float)>& width, const std::function<engine::Color(float)>& color,
                    engine::Color tint, FlatBatch& batch);
  void DrawFlatBatches(const std::vector<FlatBatch>& batches, const Mat4& viewProjection);
  void RunBloom(const RenderFrame& frame);
  void Composite(const RenderFrame& frame, GLuint target);
  void DrawInterface(const RenderFrame& frame, GLuint target);
  void DrawFullScreen();
  void LogOnce(const std::string& key, const std::string& line);
  bool EnsureFont(const std::string& contentRoot);

  bool es_;
  LogFn log_;
  std::set<std::string> logged_;
  ShaderProgram mesh_, flat_, gradient_, prefilter_, down_, up_, composite_;
  GLuint emptyVao_ = 0;
  GLuint flatVao_ = 0, flatVbo_ = 0;
  std::size_t flatCapacity_ = 0;
  std::vector<FlatVertex> flatVertices_;
  GLuint whiteTexture_ = 0;
  std::unordered_map<std::string, GpuMesh> meshes_;
  std::unordered_map<const engine::Texture*, GpuTexture> codeTextures_;
  std::unordered_map<std::string, GpuTexture> fileTextures_;
  std::uint64_t frameCount_ = 0;

  // Scene image: drawn into msaa (when multisampling) and resolved into scene.
  RenderTarget scene_;
  GLuint sceneDepth_ = 0;
  GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  int sceneSamples_ = 0;
  std::vector<RenderTarget> bloom_;

  FontAtlas font_;
  GLuint fontTexture_ = 0;
  bool fontTried_ = false;

  RenderStats stats_;
};

// An RGBA8 colour framebuffer of a fixed size, for drawing without a window (screenshots).
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  // False when the driver cannot make one of this size.
  bool Create(int width, int height);
  GLuint Fbo() const { return fbo_; }

 private:
  GLuint fbo_ = 0, color_ = 0;
};

// The pixels of a framebuffer, rows from the top down. Call before the window's swap when
// reading the window's own framebuffer (0).
ImageRgba ReadFramebufferPixels(GLuint fbo, int width, int height);

}  // namespace desktop
