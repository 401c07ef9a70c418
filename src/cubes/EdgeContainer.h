// Marks the container of a block's edge pieces.
#pragma once

#include "engine/Component.h"

class EdgeContainer : public engine::Component {
  QT_COMPONENT(EdgeContainer)
};
