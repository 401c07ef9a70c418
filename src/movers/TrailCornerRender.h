// A cube corner that draws a streak (trail renderer on the same node) while it passes over side
// targets; its two TrailCollider triggers switch the streak.
#pragma once

#include "engine/Component.h"

namespace engine {
class TrailRenderer;
}

class TrailCornerRender : public engine::Component {
  QT_COMPONENT(TrailCornerRender)
 public:
  // The trail renderer on this node, found on the first frame.
  engine::Handle<engine::TrailRenderer> trailRenderer;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  // The streak is drawn exactly when turnOn. Turning on a renderer that is off clears its old
  // points first, so the new streak does not join the last one.
  void TurnTrailRenderer(bool turnOn);
};
