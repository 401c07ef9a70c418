// Marks a point of a LineScript's line: the line runs through the markers in hierarchy order.
#pragma once

#include "engine/Component.h"

class LinePointScript : public engine::Component {
  QT_COMPONENT(LinePointScript)
};
