// A second anchor marker of a level's layout; it has no behaviour.
#pragma once

#include "engine/Component.h"

class AnchorY2 final : public engine::Component {
  QT_COMPONENT(AnchorY2)
};
