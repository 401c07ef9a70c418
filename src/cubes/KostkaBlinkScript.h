// Marks a cube's blink effect node (copied under each cube at level start, animated by the
// level finish). Shrunk to nothing when created.
#pragma once

#include "engine/Component.h"

class KostkaBlinkScript : public engine::Component {
  QT_COMPONENT(KostkaBlinkScript)
 public:
  void Awake() override;
};
