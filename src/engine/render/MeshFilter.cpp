// Mesh filter: the mesh resource name and its resolution.
#include "engine/render/MeshFilter.h"

#include "engine/Assets.h"
#include "engine/World.h"

namespace engine {

void MeshFilter::Fields(FieldVisitor& v) { AssetField(v, "mesh", mesh, "mesh"); }

std::shared_ptr<const Mesh> MeshFilter::sharedMesh() const {
  if (mesh.name.empty()) return nullptr;
  if (!cached_ || resolvedName_ != mesh.name) {
    World* w = GetWorld();
    cached_ = w ? w->Service<AssetCatalog>().FindMesh(mesh.name) : nullptr;
    resolvedName_ = mesh.name;
  }
  return cached_;
}

}  // namespace engine
