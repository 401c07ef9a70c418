// One trail sprite under a movable side: flicks out from its place and back when a slide goes
// its way. The node's name ("Left", "Right", "Down", "Up") says where it flicks to.
#pragma once

#include "engine/Component.h"

class MoveTrailSprite : public engine::Component {
  QT_COMPONENT(MoveTrailSprite)
 public:
  // Local position on the first frame, and the local position the sprite flicks to.
  engine::Vec3 originalLocalPosition{0, 0, 0};
  engine::Vec3 animateTo{0, 0, 0};

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  // Tweens the local position to animateTo over 0.2 s, then OnMoveComplete.
  void AnimateMove();
  // Tweens the local position back to originalLocalPosition over 0.2 s.
  void OnMoveComplete();
};
