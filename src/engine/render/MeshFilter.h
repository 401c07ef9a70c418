// Which mesh a node shows: a mesh by resource name, resolved through the world's AssetCatalog.
#pragma once

#include "engine/Component.h"
#include "engine/render/RenderAssets.h"

#include <memory>
#include <string>

namespace engine {

class MeshFilter final : public Component {
  QT_COMPONENT(MeshFilter)
 public:
  // The mesh's resource name ("Cube", "Models/Turn" ...); empty: none. Serialised as "mesh".
  AssetRef mesh;

  void Fields(FieldVisitor& v) override;

  // The mesh of `mesh`; an unknown name gives a placeholder mesh of that name (reported once by
  // the catalogue). nullptr when no mesh is set or the node is in no world.
  std::shared_ptr<const Mesh> sharedMesh() const;
  void SetMesh(std::string resourceName) { mesh.name = std::move(resourceName); }
  const std::string& MeshName() const { return mesh.name; }

 private:
  mutable std::string resolvedName_;
  mutable std::shared_ptr<const Mesh> cached_;
};

}  // namespace engine
