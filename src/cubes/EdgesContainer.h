// Below a block group, marks the group as a pillar group.
#pragma once

#include "engine/Component.h"

class EdgesContainer : public engine::Component {
  QT_COMPONENT(EdgesContainer)
};
