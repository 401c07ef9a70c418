// The logo icon's slide in and out.
#include "flow/IconPlovikLogoAnimator.h"

#include "engine/CachedInstance.h"
#include "engine/Node.h"
#include "engine/TweenNode.h"
#include "engine/World.h"

engine::Handle<IconPlovikLogoAnimator> IconPlovikLogoAnimator::instance;

void IconPlovikLogoAnimator::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "startPosition", startPosition);
  engine::Field(v, "endPosition", endPosition);
}

IconPlovikLogoAnimator* IconPlovikLogoAnimator::Get() { return engine::CachedInstance(instance); }

// Sets the node at startPosition before its first frame, so the slide in Start, which is given
// only an end point, covers the whole way from there.
void IconPlovikLogoAnimator::Awake() { GetNode()->SetLocalPosition(startPosition); }

void IconPlovikLogoAnimator::Start() {
  engine::TweenLocalPosition(GetWorld()->Tweens(), GetNode(), endPosition, kSlideTime).SetEase(engine::Ease::InCirc);
}

// Mirrors the slide of Start with the opposite curve: it gathers speed on the way in and loses it
// here.
void IconPlovikLogoAnimator::AnimateOut() {
  engine::TweenLocalPosition(GetWorld()->Tweens(), GetNode(), startPosition, kSlideTime).SetEase(engine::Ease::OutCirc);
}
