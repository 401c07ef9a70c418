// Marks the anchor of a block group: the point that the grab holds just above the pointer. An
// empty marker on a child node of the group.
#pragma once

#include "engine/Component.h"

class FingerSnapTargetScript : public engine::Component {
  QT_COMPONENT(FingerSnapTargetScript)
};
