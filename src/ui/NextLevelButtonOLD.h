// An older next-level button for a scene's button to call; the HUD does not use it.
#pragma once

#include "engine/Component.h"

class NextLevelButtonOLD final : public engine::Component {
  QT_COMPONENT(NextLevelButtonOLD)
 public:
  // Logs "NextLevel", then NextLevel() of the level controller.
  void NextLevel();
};
