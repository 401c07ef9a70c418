// Marks an anchor point in a level's layout; it has no behaviour. The first end of a block's
// stretchable mesh connector takes the first AnchorY below it as the point its partner's bar
// stretches to.
#pragma once

#include "engine/Component.h"

class AnchorY : public engine::Component {
  QT_COMPONENT(AnchorY)
 public:
  AnchorY() = default;
};
