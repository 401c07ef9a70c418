// Marks an outer corner of a pair connector.
#pragma once

#include "engine/Component.h"

class OuterCornerScript : public engine::Component {
  QT_COMPONENT(OuterCornerScript)
};
