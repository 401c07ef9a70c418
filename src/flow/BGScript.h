// Marks a level's background; it has no behaviour.
#pragma once

#include "engine/Component.h"

class BGScript final : public engine::Component {
  QT_COMPONENT(BGScript)
};
