// Mini-cubes on cube sides: their shape name and their set-up on the first frame.
#include "blocks/MiniCubeOnBoxScript.h"

#include "engine/World.h"

void MiniCubeOnBoxScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "meshType", meshType);
  engine::Field(v, "isMeshFromSelector", isMeshFromSelector);
  engine::Field(v, "meshName", meshName);
}

void MiniCubeOnBoxScript::Start() {
  if (meshName.empty()) {
    if (meshType == EMeshType::NONE) return;
    meshName = MeshTypeToName(meshType);
  }
  if (meshName == "NONE") {
    // The node cannot be destroyed from inside its own first frame; switched off it is gone from
    // searches, ray casts and drawing at once, and freed at the end of the frame.
    engine::Node* self = GetNode();
    self->SetActive(false);
    GetWorld()->Destroy(self);
    return;
  }
  if (!isMeshFromSelector) {
    engine::Vec3 p = GetNode()->LocalPosition();
    p.x = kOffSide;
    GetNode()->SetLocalPosition(p);
  }
}

void MiniCubeOnBoxScript::SetMeshType(EMeshType type) {
  meshType = type;
  meshName = MeshTypeToName(type);
}
