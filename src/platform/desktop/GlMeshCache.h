// The renderer's meshes on the GPU.
//
// One vertex array per mesh resource, built from the mesh library on first use and kept for the
// cache's life (with the CPU geometry, for batching).
//
// Needs the GL context current whenever it is used and when destroyed.
#pragma once

#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/MeshGeometry.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace engine {
struct Mesh;
}

namespace desktop {

// Attribute pointers of MeshVertex for the bound vertex array and array buffer.
void SetMeshLayout();

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  bool placeholder = false;
  std::shared_ptr<const MeshGeometry> geometry;  // for batching
};

class GlMeshCache {
 public:
  explicit GlMeshCache(GlRenderContext& context) : context_(context) {}
  ~GlMeshCache();
  GlMeshCache(const GlMeshCache&) = delete;
  GlMeshCache& operator=(const GlMeshCache&) = delete;

  // The mesh's buffers, made on first use. A model file nothing can build is logged once and
  // gets the placeholder's geometry. The reference stays valid for the cache's life.
  const GpuMesh& MeshFor(const engine::Mesh& mesh);

 private:
  GlRenderContext& context_;
  std::unordered_map<std::string, GpuMesh> meshes_;
};

}  // namespace desktop
