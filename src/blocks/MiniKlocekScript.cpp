// Block mesh pieces: their shape and the authoring step that sets a shape's mesh.
#include "blocks/MiniKlocekScript.h"

#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "presentation/ShapeMeshes.h"

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

void MiniKlocekScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isSelected", isSelected);
  engine::Field(v, "isInMeshConnector", isInMeshConnector);
  engine::Field(v, "isConnectorSecond", isConnectorSecond);
  engine::Field(v, "meshName", meshName);
  engine::Field(v, "meshType", meshType);
}

void MiniKlocekScript::SetNewMesh(EMeshType type) {
  // Blocks always show the "_in" form of a shape.
  const std::string name = ReplaceAll(MeshTypeToName(type), "_out", "_in");
  if (engine::World* world = GetWorld()) world->Log("Set mesh to: " + name);
  meshName = name;
  if (auto* filter = GetComponent<engine::MeshFilter>()) filter->SetMesh(kShapeMeshPrefix + name);
}
