// Marks the highlight sprite of a pair connector's sign; the sign fades it with its state.
#pragma once

#include "engine/Component.h"

class SelectedPairSpriteScript : public engine::Component {
  QT_COMPONENT(SelectedPairSpriteScript)
};
