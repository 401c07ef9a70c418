// Marks the image a HUD button fades: the button finds it on its node or below it. No behaviour.
#pragma once

#include "engine/Component.h"

class InnerImageScript final : public engine::Component {
  QT_COMPONENT(InnerImageScript)
};
