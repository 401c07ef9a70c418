// Mesh buffers made on first use from the mesh library's geometry.
#include "platform/desktop/GlMeshCache.h"

#include "engine/render/RenderAssets.h"
#include "platform/desktop/GlShaders.h"

#include <cstddef>

namespace desktop {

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

GlMeshCache::~GlMeshCache() {
  for (auto& [name, m] : meshes_) {
    gl.DeleteVertexArrays(1, &m.vao);
    gl.DeleteBuffers(1, &m.vbo);
    gl.DeleteBuffers(1, &m.ibo);
  }
}

const GpuMesh& GlMeshCache::MeshFor(const engine::Mesh& mesh) {
  const std::string key = mesh.name + '\x1f' + std::to_string(static_cast<int>(mesh.shape));
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;

  MeshGeometry geometry = GeometryForMesh(mesh);
  // Names the catalogue could not resolve were reported there already; a model file nothing can
  // build is reported here.
  if (geometry.placeholder && !mesh.IsPlaceholder()) {
    context_.LogOnce("mesh:" + mesh.name, "renderer: cannot build mesh \"" + mesh.name + "\"; drawn as a placeholder");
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

}  // namespace desktop
