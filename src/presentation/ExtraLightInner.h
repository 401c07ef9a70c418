// Marks the level's extra light (the third light of a lighting preset); it has no behaviour.
#pragma once

#include "engine/Component.h"

class ExtraLightInner : public engine::Component {
  QT_COMPONENT(ExtraLightInner)
};
