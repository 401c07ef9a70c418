// Marks the outer shell of a pair connector.
#pragma once

#include "engine/Component.h"

class OuterShellScript : public engine::Component {
  QT_COMPONENT(OuterShellScript)
};
