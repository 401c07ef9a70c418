// A mini-cube on a cube side: one of the shapes of EMeshType, showing the outline a block must
// fill. Its node is tagged "MiniCubeOnBox" in the level data; a collider layout
// (CollidersBaseScript) below it reads the shape's name from here.
#pragma once

#include "cubes/IKlocekMaterial.h"
#include "engine/Component.h"
#include "flow/Enums.h"

#include <string>

class MiniCubeOnBoxScript : public engine::Component, public IKlocekMaterial {
  QT_COMPONENT(MiniCubeOnBoxScript)
 public:
  // --- fields, in declaration order (all stored with the level) ---
  EMeshType meshType = EMeshType::NONE;
  // The level tool placed the piece: its position is left alone on the first frame.
  bool isMeshFromSelector = false;
  // The shape's name; empty means none was ever given (scene files cannot tell an empty name
  // from a missing one).
  std::string meshName;

  // Where the piece stands off its side (local x) unless the level tool placed it.
  static constexpr float kOffSide = 0.125f;

  void Fields(engine::FieldVisitor& v) override;

  // First frame: a missing meshName is taken from meshType (nothing more happens when both are
  // unset); the name "NONE" removes the node (switched off at once, destroyed at the end of the
  // frame); otherwise, unless isMeshFromSelector, the local x position becomes kOffSide.
  void Start() override;

  engine::Node* GetTransform() const override { return GetNode(); }
  EMeshType GetMeshTypes() const { return meshType; }
  const std::string& GetMeshName() const { return meshName; }
  // meshType = type and meshName = its enumerator name.
  void SetMeshType(EMeshType type);
  // The first EMeshType (in value order) whose name equals meshName; NONE when none does.
  EMeshType GetMeshTypeByName() const { return MeshTypeFromName(meshName); }
  // Authoring hooks that have nothing to do.
  void LoadCollidersBase() {}
  void ChangeMeshInEditor() {}
};
