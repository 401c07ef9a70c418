// Sets the target frame rate to 60 on its first frame (scene content places it where wanted).
#pragma once

#include "engine/Component.h"

class FrameRate final : public engine::Component {
  QT_COMPONENT(FrameRate)
 public:
  static constexpr int kTargetFrameRate = 60;
  void Start() override;
};
