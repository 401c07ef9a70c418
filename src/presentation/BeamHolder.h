// Marks the beam node of a pair connector's sign; the level finish sequence collects them.
#pragma once

#include "engine/Component.h"

class BeamHolder : public engine::Component {
  QT_COMPONENT(BeamHolder)
};
