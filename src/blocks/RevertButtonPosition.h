// Marks the spot where the revert button is shown for a block group: a child node of the group
// may carry it (the group's own staging place is used otherwise).
#pragma once

#include "engine/Component.h"

class RevertButtonPosition : public engine::Component {
  QT_COMPONENT(RevertButtonPosition)
 public:
  RevertButtonPosition() = default;
};
