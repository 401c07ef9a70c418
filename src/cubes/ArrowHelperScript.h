// One rotation arrow of an arrows group. Its local x axis points the way the arrow points; it
// grows in from zero width and, when the structure it points across reaches far, moves out
// beyond it.
#pragma once

#include "cubes/ArrowsHelperGroup.h"
#include "engine/Component.h"

class ArrowHelperScript : public engine::Component {
  QT_COMPONENT(ArrowHelperScript)
 public:
  // The arrow's local scale in the template (recorded when created; the arrow then shrinks to 0).
  engine::Vec3 targetScale{1, 1, 1};

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Showing: grows the arrow to targetScale over 0.1 s and, when dir2Distance holds an extent of
  // at least 1.7 along the arrow's direction, moves it out by that extent + 1.5. Hiding: shrinks
  // it over 0.2 s, then destroys its holder node. scaleRatio has no effect.
  void ShowArrow(bool state, float scaleRatio, const DirectionDistances& dir2Distance);
  // The extent that applies to this arrow: the first entry whose direction matches the arrow's
  // x axis (rounded to one decimal) with a distance of at least 1.7; 0 when none.
  float ExtentFor(const DirectionDistances& dir2Distance) const;
};
