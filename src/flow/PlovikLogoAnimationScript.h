// The studio mark shown at the end of the closing level: it grows in, swells slowly while the
// glow rises, then snaps away and the level animator goes on to the next level.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

class PlovikLogoAnimationScript : public engine::Component {
  QT_COMPONENT(PlovikLogoAnimationScript)
 public:
  static PlovikLogoAnimationScript* Get();
  static engine::Handle<PlovikLogoAnimationScript> instance;

  // Scale to 1 over 0.6 s (circular-out), then AnimatePlovikBetween.
  void AnimateLogoIn();
  // Scale to 1.05 times the current over 2 s (linear) with the glow's logo swell; then
  // AnimatePlovikOutCO.
  void AnimatePlovikBetween();
  // The out cue, the scale to 0.01 over 0.3 s (back-in), then NextLevel.
  engine::Routine AnimatePlovikOutCO();
  // NextLevel of the level animator.
  void NextLevel();
};
