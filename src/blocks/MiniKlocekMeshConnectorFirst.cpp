// The first end of a block's mesh connector: pairs its partner's bar with its anchor.
#include "blocks/MiniKlocekMeshConnectorFirst.h"

#include "blocks/MeshConnector.h"
#include "blocks/MiniKlocekMeshConnectorSecond.h"
#include "flow/AnchorY.h"

void MiniKlocekMeshConnectorFirst::Fields(engine::FieldVisitor& v) { engine::Field(v, "pair", pair); }

void MiniKlocekMeshConnectorFirst::Start() {
  MiniKlocekMeshConnectorSecond* second = pair.Get();
  if (!second) return;
  engine::Node* pairNode = second->GetNode();
  if (MeshConnector* bar = pairNode->GetComponentInChildren<MeshConnector>()) {
    AnchorY* anchor = GetComponentInChildren<AnchorY>();
    bar->SetPair(anchor ? anchor->GetNode() : nullptr);
  }
  const engine::Vec3 pairScale = pairNode->LocalScale();
  pairNode->SetLocalScale({pairScale.x, GetNode()->LocalScale().z, pairScale.z});
}
