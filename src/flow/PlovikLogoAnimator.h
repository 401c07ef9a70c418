// A piece of the studio mark in the logo scene: placed at startPosition when created, it glides
// to endPosition over 1 s on its first frame.
#pragma once

#include "engine/Component.h"

class PlovikLogoAnimator : public engine::Component {
  QT_COMPONENT(PlovikLogoAnimator)
 public:
  // Level settings: local positions.
  engine::Vec3 startPosition{0, 0, 0};
  engine::Vec3 endPosition{0, 0, 0};

  static constexpr float kGlideTime = 1.0f;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
};
