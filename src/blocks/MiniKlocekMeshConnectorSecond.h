// The second end of a block's stretchable mesh connector: a marker the first end pairs with. Its
// bar (the MeshConnector below it) stretches to the first end's anchor.
#pragma once

#include "engine/Component.h"

class MiniKlocekMeshConnectorSecond : public engine::Component {
  QT_COMPONENT(MiniKlocekMeshConnectorSecond)
 public:
  MiniKlocekMeshConnectorSecond() = default;
};
