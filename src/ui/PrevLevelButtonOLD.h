// An older previous-level button for a scene's button to call; the HUD does not use it.
#pragma once

#include "engine/Component.h"

class PrevLevelButtonOLD final : public engine::Component {
  QT_COMPONENT(PrevLevelButtonOLD)
 public:
  // PrevLevel() of the level controller.
  void PrevLevel();
};
