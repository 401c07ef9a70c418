// An edge piece of a block's mesh connector.
#include "blocks/MeshConnectorEdge.h"

#include "engine/render/MeshFilter.h"

void MeshConnectorEdge::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "originalLocalPosition", originalLocalPosition);
  engine::Field(v, "originalPosition", originalPosition);
}

void MeshConnectorEdge::Start() {
  originalLocalPosition = GetNode()->LocalPosition();
  originalPosition = GetNode()->Position();
}

void MeshConnectorEdge::CallChangeMeshToRoundedInEditor() {
  if (auto* filter = GetComponent<engine::MeshFilter>()) filter->SetMesh(kRoundedMesh);
}

void MeshConnectorEdge::CallChangeMeshToCubeInEditor() {
  if (auto* filter = GetComponent<engine::MeshFilter>()) filter->SetMesh(kCubeMesh);
}
