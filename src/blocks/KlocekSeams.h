// The block logic's calls into the revert button, the block visuals and the collider layouts,
// gathered in one place. Those components arrive later; until they do, each function here does
// nothing (or reports "none"), and each names in its comment the call it stands for, so that the
// bodies become those calls when the components join.
//
// Every function is safe to call at any time; none keeps state.
#pragma once

#include "engine/Math.h"

#include <vector>

namespace engine {
class Node;
}
class KlocekScript;

namespace KlocekSeams {

// --- the revert button (RevertKlocekButton::Get()) ---
// AnimateButtonIn(startPosition): shows the level's revert button at a world position (only the
// first call while it is hidden has an effect).
void AnimateRevertButtonIn(engine::Vec3 startPosition);
// AnimateButtonOut(): hides the button; true when it was visible. False without a button.
bool AnimateRevertButtonOut();

// --- the block visuals below a block (MeshConnectorEdge, MiniKlocekMeshConnectorFirst,
// MeshConnector, MiniKlocekScript) ---
// The nodes of the block's connector edge pieces (its connectorEdges), in tree order.
std::vector<engine::Node*> ConnectorEdgeNodes(const KlocekScript& klocek);
// SetUpdateScale(state) on the MeshConnector under each first mesh connector of the block
// (meshConnectorsFirst) and under its pair (GetPair()), where it has one.
void SetMeshConnectorsUpdateScale(const KlocekScript& klocek, bool state);
// The same pieces: SetUpdateScale(false), then RevertOriginalRotationAndPosition().
void RevertMeshConnectors(const KlocekScript& klocek);
// The node of the block's first MiniKlocekScript (its miniKloceks), or nullptr.
engine::Node* FirstMiniKlocekNode(const KlocekScript& klocek);

// --- the block's collider layout (CollidersBaseScript, ColliderBaseScript) ---
// SetCollidersBase(): collidersBase = the first CollidersBaseScript among the block's
// descendants, colliders = every ColliderBaseScript among them.
void CollectCollidersBase(KlocekScript& klocek);
// Switches the node of the block's collidersBase on / off (nothing when there is none).
void SetCollidersBaseActive(const KlocekScript& klocek, bool active);
// CheckCollision() on every cell in colliders.
void CheckColliderCells(const KlocekScript& klocek);
// Whether a cell in colliders holds a collision from its last check (isCollision).
bool AnyColliderCellCollision(const KlocekScript& klocek);

}  // namespace KlocekSeams
