// An authoring indicator of the level tools: its node switches itself off when created, so it is
// never seen in play.
#pragma once

#include "engine/Component.h"

class GenerationIndicator : public engine::Component {
  QT_COMPONENT(GenerationIndicator)
 public:
  GenerationIndicator() = default;
  void Awake() override;
};
