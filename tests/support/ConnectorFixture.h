// Builds pair connectors in code with the node layout levels use, for tests and benchmarks:
//
//   <parent>             its own new root "<name>Piece" unless given (one piece per connector)
//     <name>             PairConnectorScript, BoxCollider (0.5, 0.2, 0.5), tag "PairConnector"
//       Sign             SignScript
//         Inner          MeshFilter, MeshRenderer (own material copy with _EmissionColor)
//         Highlight      SpriteRenderer (alpha 0), SelectedPairSpriteScript
//         Beam           BeamHolder, scale 0 (only withBeam)
//           BeamSprite   SpriteRenderer (alpha 0)
//       OuterShell       OuterShellScript: up = the main direction
//       OuterCorner      OuterCornerScript at (-0.2, 0, 0), turned so that up = -right (active
//                        only on corners)
//       Mesh             PairConnectorMesh, MeshFilter
//
// The connector looks along its up axis; a partner facing it across a gap sits on that axis,
// turned 180 degrees about forward (so both forward axes agree).
#pragma once

#include "engine/Math.h"
#include "flow/Enums.h"

#include <string>

namespace engine {
class MeshRenderer;
class Node;
class SpriteRenderer;
class World;
}  // namespace engine
class PairConnectorScript;
class SignScript;

namespace testsupport {

struct ConnectorOptions {
  std::string name = "Connector";
  // The connector's parent (a new root of its own when null) and its local pose there.
  engine::Node* parent = nullptr;
  engine::Vec3 position{0, 0, 0};
  engine::Quat rotation{1, 0, 0, 0};
  // Level settings.
  EPairType pairType = EPairType::SPHERE;
  bool isCorner = false;
  bool isOnSingleRotationKostka = false;
  bool withBeam = true;
};

struct BuiltConnector {
  engine::Node* node = nullptr;
  PairConnectorScript* connector = nullptr;
  SignScript* sign = nullptr;
  engine::MeshRenderer* signMesh = nullptr;
  engine::SpriteRenderer* highlight = nullptr;
  engine::Node* beam = nullptr;  // null without a beam
  engine::SpriteRenderer* beamSprite = nullptr;
  engine::Node* outerShell = nullptr;
  engine::Node* outerCorner = nullptr;
  engine::Node* mesh = nullptr;

  // The sign's current emission colour.
  engine::Color Emission() const;
};

// Builds the connector (active, created) in the active scene.
BuiltConnector BuildConnector(engine::World& world, const ConnectorOptions& options = {});

// The connection-bar template (a node named "ConnectionBar" with local scale (1, 0, 1)) in a
// holder scene, set on the level's AssetsHolder (one is created when the level has none).
engine::Node* AddConnectionBarTemplate(engine::World& world);

// The rotation that turns a connector to face one looking along +y from below: up -y, forward +z.
engine::Quat FacingDown();

}  // namespace testsupport
