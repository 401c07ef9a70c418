// A logo piece's glide into place.
#include "flow/PlovikLogoAnimator.h"

#include "engine/Node.h"
#include "engine/TweenNode.h"
#include "engine/World.h"

// Moves its node between two positions set in the scene: Awake places it at the start, so it is
// there before Start launches the glide to the end.
void PlovikLogoAnimator::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "startPosition", startPosition);
  engine::Field(v, "endPosition", endPosition);
}

void PlovikLogoAnimator::Awake() { GetNode()->SetLocalPosition(startPosition); }

void PlovikLogoAnimator::Start() {
  engine::TweenLocalPosition(GetWorld()->Tweens(), GetNode(), endPosition, kGlideTime);
}
