// An edge piece of a block's mesh connector, which slides out with a lift. It records where it was
// authored on its first frame, so that the block logic can bring it back.
#pragma once

#include "engine/Component.h"

class MeshConnectorEdge : public engine::Component {
  QT_COMPONENT(MeshConnectorEdge)
 public:
  // Recorded on the first frame: the local and the world position.
  engine::Vec3 originalLocalPosition{0, 0, 0};
  engine::Vec3 originalPosition{0, 0, 0};

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  engine::Vec3 GetOriginalPosition() const { return originalPosition; }
  engine::Vec3 GetOriginalLocalPosition() const { return originalLocalPosition; }

  // Authoring: the node's mesh becomes the rounded edge "Models/Turn" / the square
  // "Models/simple_cube" (on the node's MeshFilter, when it has one).
  void CallChangeMeshToRoundedInEditor();
  void CallChangeMeshToCubeInEditor();

  static constexpr const char* kRoundedMesh = "Models/Turn";
  static constexpr const char* kCubeMesh = "Models/simple_cube";
};
