// The studio mark's icon in the logo scene: placed at startPosition when created, slides to
// endPosition on its first frame (0.2 s, circular-in) and back out when the logo ends.
#pragma once

#include "engine/Component.h"

class IconPlovikLogoAnimator : public engine::Component {
  QT_COMPONENT(IconPlovikLogoAnimator)
 public:
  // Level settings: local positions.
  engine::Vec3 startPosition{0, 0, 0};
  engine::Vec3 endPosition{0, 0, 0};

  static constexpr float kSlideTime = 0.2f;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  static IconPlovikLogoAnimator* Get();
  static engine::Handle<IconPlovikLogoAnimator> instance;

  // Back to startPosition over 0.2 s, circular-out.
  void AnimateOut();
};
