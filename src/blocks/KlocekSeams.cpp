// The block logic's calls into the revert button, the block visuals and the collider layouts.
#include "blocks/KlocekSeams.h"

namespace KlocekSeams {

void AnimateRevertButtonIn(engine::Vec3 /*startPosition*/) {
  // The revert button arrives later: RevertKlocekButton::Get()->AnimateButtonIn(startPosition).
}

bool AnimateRevertButtonOut() {
  // The revert button arrives later: RevertKlocekButton::Get()->AnimateButtonOut(). A level
  // without a button never had one visible.
  return false;
}

std::vector<engine::Node*> ConnectorEdgeNodes(const KlocekScript& /*klocek*/) {
  // The block visuals arrive later: the nodes of klocek.connectorEdges.
  return {};
}

void SetMeshConnectorsUpdateScale(const KlocekScript& /*klocek*/, bool /*state*/) {
  // The block visuals arrive later: for each first of klocek.meshConnectorsFirst, SetUpdateScale
  // on the MeshConnector under it and under first->GetPair() when it has one.
}

void RevertMeshConnectors(const KlocekScript& /*klocek*/) {
  // The block visuals arrive later: the same connectors, SetUpdateScale(false) and
  // RevertOriginalRotationAndPosition().
}

engine::Node* FirstMiniKlocekNode(const KlocekScript& /*klocek*/) {
  // The block visuals arrive later: the node of the first of klocek.miniKloceks.
  return nullptr;
}

void CollectCollidersBase(KlocekScript& /*klocek*/) {
  // Collider layouts arrive later: klocek.collidersBase and klocek.colliders are collected here.
}

void SetCollidersBaseActive(const KlocekScript& /*klocek*/, bool /*active*/) {
  // Collider layouts arrive later: klocek.collidersBase's node is switched on or off here.
}

void CheckColliderCells(const KlocekScript& /*klocek*/) {
  // Collider layouts arrive later: CheckCollision() on each of klocek.colliders.
}

bool AnyColliderCellCollision(const KlocekScript& /*klocek*/) {
  // Collider layouts arrive later: any of klocek.colliders with isCollision set.
  return false;
}

}  // namespace KlocekSeams
