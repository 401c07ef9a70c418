// Asks the native services for the store's rating prompt on its first frame, every time (scene
// content places it where wanted).
#pragma once

#include "engine/Component.h"

class LocaleHelper final : public engine::Component {
  QT_COMPONENT(LocaleHelper)
 public:
  void Start() override;
};
