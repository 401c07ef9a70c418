// Mesh library geometry in the renderer's vertex layout.
#include "platform/desktop/MeshGeometry.h"

#include "engine/render/MeshLibrary.h"

namespace desktop {

MeshGeometry GeometryForMesh(const engine::Mesh& mesh) {
  const engine::MeshData& data = engine::MeshLibrary::Get(mesh);
  MeshGeometry g;
  g.placeholder = &data == &engine::MeshLibrary::Shared().Placeholder();
  g.vertices.reserve(data.positions.size());
  for (std::size_t i = 0; i < data.positions.size(); ++i) {
    const engine::Vec3 n = i < data.normals.size() ? data.normals[i] : engine::Vec3(0, 1, 0);
    const engine::Vec2 uv = i < data.uvs.size() ? data.uvs[i] : engine::Vec2(0, 0);
    g.vertices.push_back({data.positions[i], n, uv});
  }
  g.indices = data.indices;
  return g;
}

}  // namespace desktop
