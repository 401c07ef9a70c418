// An edge fill of a cube: closes the seam between two sides. A flexible fill flattens away
// while its cube turns and grows back after the snap, but only where its forward axis ends up
// on one of three allowed directions.
#pragma once

#include "engine/Component.h"

namespace engine {
class MeshRenderer;
}

class EdgeFillContainer : public engine::Component {
  QT_COMPONENT(EdgeFillContainer)
 public:
  // --- fields, in declaration order ---
  // The fill is shown.
  bool isOn = true;
  // Level setting: the fill shrinks away while its cube turns.
  bool isFlexi = false;
  // Not used by any operation.
  engine::Vec3 currentForward{0, 0, 0};
  // The forward axes (rounded to one decimal) at which a flexible fill may show.
  engine::Vec3 allowedForwardVectorOne{0, 0, 1};
  engine::Vec3 allowedForwardVectorTwo{1, 0, 0};
  engine::Vec3 allowedForwardVectorThree{0, -1, 0};
  // Result of the last IsGoodForFlexi() taken by AnimateFlexiIn.
  bool isGood = false;
  // The first mesh renderer on this node or below.
  engine::Handle<engine::MeshRenderer> meshRenderer;

  void Fields(engine::FieldVisitor& v) override;
  // Takes the renderer, sets the allowed vectors and the starting scale, then AnimateFlexiIn(0).
  void Awake() override;

  // Flexible fills only: when the forward axis is allowed, switches the renderer on and grows
  // the fill to full depth over animTime (0: at the next tween update).
  void AnimateFlexiIn(float animTime);
  // Flexible fills only: flattens the fill over animTime, then switches its renderer off.
  void AnimateFlexiOut(float animTime);
  // The forward axis, rounded to one decimal, is one of the three allowed vectors.
  bool IsGoodForFlexi() const;
};
