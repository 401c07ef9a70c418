// A mesh piece of a block: one of the shapes of EMeshType, drawn from the resource
// "Models/Shapes/" + its name. Its node is tagged "MiniKlocek" in the level data; a collider
// layout (CollidersBaseScript) below it reads the shape's name from here.
#pragma once

#include "cubes/IKlocekMaterial.h"
#include "engine/Component.h"
#include "flow/Enums.h"

#include <string>

class MiniKlocekScript : public engine::Component, public IKlocekMaterial {
  QT_COMPONENT(MiniKlocekScript)
 public:
  // --- fields, in declaration order ---
  // Set by SetIsSelected; nothing else reads it here.
  bool isSelected = false;
  // Level markers of pieces inside a mesh connector.
  bool isInMeshConnector = false;
  bool isConnectorSecond = false;
  // The shape name last set by SetNewMesh (stored with the level).
  std::string meshName;
  // The piece's shape (stored with the level).
  EMeshType meshType = EMeshType::NONE;

  void Fields(engine::FieldVisitor& v) override;

  engine::Node* GetTransform() const override { return GetNode(); }
  EMeshType GetMeshTypes() const { return meshType; }
  const std::string& GetMeshName() const { return meshName; }
  // Sets meshType only; the mesh and meshName stay.
  void SetMeshType(EMeshType type) { meshType = type; }
  void SetIsSelected(bool state) { isSelected = state; }

  // Authoring: shows the "_in" form of `type` (every "_out" of its name becomes "_in"), writes
  // the log line "Set mesh to: " + that name, keeps the name in meshName and makes
  // "Models/Shapes/" + name the mesh of the node's mesh filter. meshType stays.
  void SetNewMesh(EMeshType type);
  // Authoring hooks that have nothing to do.
  void LoadCollidersBase() {}
  void ChangeMeshInEditor() {}
};
