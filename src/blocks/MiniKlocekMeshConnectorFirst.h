// The first end of a block's stretchable mesh connector. Each end carries a bar (MeshConnector)
// below it; the block logic reaches both bars through the first end and its pair.
//
// On its first frame a paired first end points its partner's bar at the first AnchorY below this
// end (or at nothing, when there is no anchor) and gives the partner this end's local z scale as
// its y scale: (pair x, this z, pair z).
#pragma once

#include "engine/Component.h"

class MiniKlocekMeshConnectorSecond;

class MiniKlocekMeshConnectorFirst : public engine::Component {
  QT_COMPONENT(MiniKlocekMeshConnectorFirst)
 public:
  // The second end at the other side of the connector (level data, or SetPair).
  engine::Handle<MiniKlocekMeshConnectorSecond> pair;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  MiniKlocekMeshConnectorSecond* GetPair() const { return pair.Get(); }
  void SetPair(MiniKlocekMeshConnectorSecond* second) { pair = second; }
};
