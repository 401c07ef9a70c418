// Marks the plane that holds a level's beams while the level is authored; no behaviour in play.
#pragma once

#include "engine/Component.h"

class BelkiPlaneScript : public engine::Component {
  QT_COMPONENT(BelkiPlaneScript)
 public:
  BelkiPlaneScript() = default;
};
