// Present anywhere in a level, it makes every pair connector accept a partner only while both
// are in the camera's view (not hidden behind an inner cube). Connectors look for it when they
// are created.
#pragma once

#include "engine/Component.h"

class PairConnectorsSwitchBehaviour : public engine::Component {
  QT_COMPONENT(PairConnectorsSwitchBehaviour)
};
