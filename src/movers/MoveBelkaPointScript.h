// A stop point on a beam (node tagged "MoveBelkaPoint"): a slide that reaches it ends on it.
// Found by the slide's ray cast through its tag; it has no behaviour of its own.
#pragma once

#include "engine/Component.h"

class MoveBelkaPointScript : public engine::Component {
  QT_COMPONENT(MoveBelkaPointScript)
 public:
  // The node's local scale on its first frame.
  engine::Vec3 originalScale{1, 1, 1};

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  // Kept for the level tools; both do nothing.
  void AnimateMove() {}
  void ScaleBack() {}
};
