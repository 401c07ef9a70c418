// Marks an edge mesh part of a block; the asset registry gives it the level's block material.
#pragma once

#include "engine/Component.h"

class EdgePartScript : public engine::Component {
  QT_COMPONENT(EdgePartScript)
};
