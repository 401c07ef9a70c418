// The desktop renderer: draws a RenderFrame (RenderFrame.h) with OpenGL ES 3.0 / GL 3.3.
//
// Passes: the background gradient; opaque meshes with per-pixel lighting; blended meshes,
// sprites, trails and lines back to front; at quality 1 multisampling (the render settings'
// sample count; FXAA instead on a software rasteriser) or, without it, FXAA when the
// post-processing profile asks for anti-aliasing; bloom on a half-resolution pyramid (quarter resolution at quality 0); one
// composite pass for bloom, colour grading, vignette and the camera's image effects; and the
// interface on top. With multisampling or a full-screen pass the scene is drawn into the
// renderer's own framebuffers and composed into the target framebuffer (0: the window);
// otherwise it goes straight into the target, which therefore needs a depth buffer.
//
// Needs a current GL context with the entry points loaded (GlWindow does both). GPU resources
// (meshes, textures, font) are made on first use and kept for the renderer's life.
#pragma once

#include "platform/desktop/FontAtlas.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlShaders.h"
#include "platform/desktop/ImageIo.h"
#include "platform/desktop/MeshGeometry.h"
#include "platform/desktop/RenderFrame.h"

#include <glm/mat3x3.hpp>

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
  // The same, unless the frame would show exactly what the last one drawn by this call showed
  // (its FrameSignature is unchanged) and `force` is false: then nothing is drawn and the
  // answer is false, and the caller keeps the image it has (no swap).
  bool RenderIfChanged(engine::World& world, int width, int height, GLuint target, bool force);
  void Draw(const RenderFrame& frame, engine::AssetCatalog& catalog, GLuint target);

  const RenderStats& Stats() const { return stats_; }
  // The context draws in software (llvmpipe and the like). Frames are then cut to what such a
  // rasteriser can draw at the game's rates: no anti-aliasing, a smaller glow pyramid. Single
  // frames that may take their time (screenshots) switch the cuts off.
  bool SoftwareRasterizer() const { return softwareRasterizer_; }
  void SetCutsForSoftware(bool on) { cutsForSoftware_ = on; }

 private:
  void AdaptToDevice(RenderFrame& frame) const;
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool placeholder = false;
    std::shared_ptr<const MeshGeometry> geometry;  // for batching
  };
  // What a mesh's pixels depend on besides the geometry.
  struct Surface {
    bool lit = true;
    GLuint texture = 0;
    engine::Color color, emission;
    float glossiness = 0.5f, metallic = 0.0f;
    friend bool operator==(const Surface&, const Surface&) = default;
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
  // A mesh program for one light set, with its uniform locations.
  struct MeshProgram {
    ShaderProgram program;
    GLint model = -1, normalMatrix = -1, color = -1, emission = -1, specular = -1, metallic = -1;
    GLint viewProjection = -1, texture = -1, ambient = -1, cameraPosition = -1, cameraForward = -1;
    GLint fog = -1;
    GLint dirDirection = -1, dirColor = -1, dirHalf = -1, pointPosition = -1, pointColor = -1, pointDirection = -1;
    GLint pointParams = -1;
    std::uint64_t frameSet = 0;  // the frame whose uniforms it holds
  };
  struct FrameLights {
    std::vector<engine::Vec3> dirDirection, dirColor, pointPosition, pointColor, pointDirection;
    std::vector<engine::Vec2> pointParams;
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
  // The pyramid's `levels` from width x height down, and the `steps` halvings that lead to it.
  void EnsureBloomTargets(int width, int height, int levels, int steps);
  void DrawBackground(const RenderFrame& frame);
  // Compiles the program on first use and loads the frame's uniforms into it once per frame.
  MeshProgram* BindMeshProgram(bool lit, bool textured, const RenderFrame& frame);
  void PrepareLights(const RenderFrame& frame);
  Surface SurfaceOf(const DrawItem& item, const GpuMesh& mesh, engine::AssetCatalog& catalog);
  bool UseSurface(const RenderFrame& frame, const Surface& surface, const Mat4& model, const glm::mat3& normalMatrix);
  void DrawMesh(const RenderFrame& frame, const DrawItem& item, engine::AssetCatalog& catalog);
  void DrawOpaque(const RenderFrame& frame, engine::AssetCatalog& catalog);
  void BuildFlat(const RenderFrame& frame, const DrawItem& item, engine::AssetCatalog& catalog, FlatBatch& batch);
  void AppendRibbon(const CameraView& camera, const std::vector<engine::Vec3>& points,
                    const std::function<float(float)>& width, const std::function<engine::Color(float)>& color,
                    engine::Color tint, FlatBatch& batch);
  void DrawFlatBatches(const std::vector<FlatBatch>& batches, const Mat4& viewProjection);
  // Builds the glow pyramid from the image in framebuffer `source`.
  void RunBloom(const RenderFrame& frame, GLuint source);
  static engine::Color BloomColor(const RenderFrame& frame);
  void AddBloom(const RenderFrame& frame, GLuint target);
  void AddBloomGrid(const RenderFrame& frame, GLuint target);
  // Which composite variant the frame needs (bit 2: bloom); 0: no composite pass at all.
  int CompositeKey(const RenderFrame& frame) const;
  void Composite(const RenderFrame& frame, GLuint target);
  void DrawInterface(const RenderFrame& frame, GLuint target);
  void DrawFullScreen();
  void LogOnce(const std::string& key, const std::string& line);
  bool EnsureFont(const std::string& contentRoot);

  bool es_;
  LogFn log_;
  std::set<std::string> logged_;
  ShaderProgram flat_, gradient_, prefilter_, down_, up_, bloomAdd_;
  std::map<int, ShaderProgram> compositePrograms_;
  std::map<int, MeshProgram> meshPrograms_;
  MeshProgram* currentMesh_ = nullptr;
  FrameLights lights_;
  bool programError_ = false;
  bool softwareRasterizer_ = false;
  bool cutsForSoftware_ = true;
  bool Cut() const { return softwareRasterizer_ && cutsForSoftware_; }
  GLuint emptyVao_ = 0;
  GLuint flatVao_ = 0, flatVbo_ = 0;
  std::size_t flatCapacity_ = 0;
  std::vector<FlatVertex> flatVertices_;
  GLuint batchVao_ = 0, batchVbo_ = 0, batchIbo_ = 0;
  std::vector<MeshVertex> batchVertices_;
  std::vector<std::uint32_t> batchIndices_;
  GLuint whiteTexture_ = 0;
  std::unordered_map<std::string, GpuMesh> meshes_;
  std::unordered_map<const engine::Texture*, GpuTexture> codeTextures_;
  std::unordered_map<std::string, GpuTexture> fileTextures_;
  std::uint64_t frameCount_ = 0;
  std::uint64_t lastSignature_ = 0;
  bool haveSignature_ = false;

  // Scene image: drawn into msaa (when multisampling) and resolved into scene.
  RenderTarget scene_;
  GLuint sceneDepth_ = 0;
  GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  int sceneSamples_ = 0;
  std::vector<RenderTarget> bloomSteps_;  // halvings of the image; the last is the first level's size
  std::vector<RenderTarget> bloom_;
  RenderTarget gridTarget_;  // software glow: read back at a sixteenth of the size
  std::vector<std::uint8_t> gridPixels_;

  FontAtlas font_;
  GLuint fontTexture_ = 0;
  bool fontTried_ = false;

  RenderStats stats_;
};

// An RGBA8 colour framebuffer with depth, of a fixed size, for drawing without a window.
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
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

// The pixels of a framebuffer, rows from the top down. Call before the window's swap when
// reading the window's own framebuffer (0).
ImageRgba ReadFramebufferPixels(GLuint fbo, int width, int height);

}  // namespace desktop
