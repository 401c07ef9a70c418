// Marks where the revert button is shown for a block group. An empty marker on a child node of
// the group; without one the button is shown at the group's own place.
#pragma once

#include "engine/Component.h"

class RevertButtonPosition : public engine::Component {
  QT_COMPONENT(RevertButtonPosition)
};
