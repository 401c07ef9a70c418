// Marks the mesh node of a pair connector (the single or double socket the authoring toggle swaps).
#pragma once

#include "engine/Component.h"

class PairConnectorMesh : public engine::Component {
  QT_COMPONENT(PairConnectorMesh)
};
