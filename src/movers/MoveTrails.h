// The trail effect of a movable side: the trail sprites below it, flicked in the direction of
// each slide.
#pragma once

#include "engine/Component.h"

#include <vector>

class MoveTrailSprite;

class MoveTrails : public engine::Component {
  QT_COMPONENT(MoveTrails)
 public:
  // The trail sprites among the node's descendants, collected on the first frame.
  std::vector<engine::Handle<MoveTrailSprite>> trails;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  // A slide along moveVector (a unit world axis) starts: every sprite whose minus-up axis is
  // that vector (both rounded to one decimal) flicks.
  void AnimateTrail(engine::Vec3 moveVector);
};
