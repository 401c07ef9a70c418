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
// GlRenderer orchestrates the frame and draws the meshes; its parts live beside it: the caches
// (GlMeshCache, GlTextureCache, GlMeshPrograms), the flat batches (GlFlatBatches), the post
// passes (GlPostProcess), the interface (GlInterfacePass) and the framebuffers (OffscreenTarget).
//
// Needs a current GL context with the entry points loaded (GlWindow does both). GPU resources
// (meshes, textures, font) are made on first use and kept for the renderer's life.
#pragma once

#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlFlatBatches.h"
#include "platform/desktop/GlInterfacePass.h"
#include "platform/desktop/GlMeshCache.h"
#include "platform/desktop/GlMeshPrograms.h"
#include "platform/desktop/GlPostProcess.h"
#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/GlShaders.h"
#include "platform/desktop/GlTextureCache.h"
#include "platform/desktop/ImageIo.h"
#include "platform/desktop/MeshGeometry.h"
#include "platform/desktop/OffscreenTarget.h"
#include "platform/desktop/RenderFrame.h"

#include <glm/mat3x3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class AssetCatalog;
}  // namespace engine

namespace desktop {

class GlRenderer {
 public:
  using LogFn = GlRenderContext::LogFn;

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

  const RenderStats& Stats() const { return context_.Stats(); }
  // The context draws in software (llvmpipe and the like). Frames are then cut to what such a
  // rasteriser can draw at the game's rates: no anti-aliasing, a smaller glow pyramid run on the
  // CPU. Single frames that may take their time (screenshots) switch the cuts off.
  bool SoftwareRasterizer() const { return context_.SoftwareRasterizer(); }
  void SetCutsForSoftware(bool on) { context_.SetCutsForSoftware(on); }

 private:
  // What a mesh's pixels depend on besides the geometry.
  struct Surface {
    bool lit = true;
    GLuint texture = 0;
    engine::Color color, emission;
    float glossiness = 0.5f, metallic = 0.0f;
    friend bool operator==(const Surface&, const Surface&) = default;
  };

  void AdaptToDevice(RenderFrame& frame) const;
  void DrawBackground(const RenderFrame& frame);
  Surface SurfaceOf(const DrawItem& item, const GpuMesh& mesh, engine::AssetCatalog& catalog);
  bool UseSurface(const RenderFrame& frame, const Surface& surface, const Mat4& model, const glm::mat3& normalMatrix);
  void DrawMesh(const RenderFrame& frame, const DrawItem& item, engine::AssetCatalog& catalog);
  void DrawOpaque(const RenderFrame& frame, engine::AssetCatalog& catalog);
  void DrawBlended(const RenderFrame& frame, engine::AssetCatalog& catalog);

  // Declared in construction order: the parts hold references to those before them.
  GlRenderContext context_;
  GlTextureCache textures_;
  GlMeshCache meshes_;
  GlMeshPrograms meshPrograms_;
  GlFlatBatches flat_;
  GlPostProcess post_;
  GlInterfacePass interface_;
  SceneTarget scene_;

  ShaderProgram gradient_;
  GLuint batchVao_ = 0, batchVbo_ = 0, batchIbo_ = 0;
  std::vector<MeshVertex> batchVertices_;
  std::vector<std::uint32_t> batchIndices_;
  std::uint64_t frameCount_ = 0;
  std::uint64_t lastSignature_ = 0;
  bool haveSignature_ = false;
};

}  // namespace desktop
