// The second tutorial finger: taps the revert button while it is shown.
#include "tutorial/FingerTutorialX.h"

#include "blocks/KlocekScript.h"
#include "blocks/RevertKlocekButton.h"
#include "engine/CachedInstance.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "tutorial/FingerTap.h"

engine::Handle<FingerTutorialX> FingerTutorialX::instance;

void FingerTutorialX::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "spriteRenderer", spriteRenderer);
  engine::Field(v, "isDisabled", isDisabled);
  engine::Field(v, "klocek", klocek);
  engine::Field(v, "wasKlocekTakenOut", wasKlocekTakenOut);
  engine::Field(v, "isAnimating", isAnimating);
  engine::Field(v, "cooldown", cooldown);
}

FingerTutorialX* FingerTutorialX::Get() { return engine::CachedInstance(instance); }

void FingerTutorialX::Awake() {
  spriteRenderer = GetComponentInChildren<engine::SpriteRenderer>();
  if (engine::SpriteRenderer* sprite = spriteRenderer.Get()) sprite->SetAlpha(0.0f);
}

void FingerTutorialX::Update() {
  const RevertKlocekButton* button = RevertKlocekButton::Get();
  if (button && button->IsVisible() && !cooldown && !isAnimating) AnimateClickTouch();
}

void FingerTutorialX::AnimateClickTouch() {
  if (isAnimating || isDisabled) return;
  isAnimating = true;
  engine::Handle<FingerTutorialX> self(this);
  fingertap::Tap(GetWorld()->Tweens(), GetNode(), spriteRenderer.Get(), kTapDelay, [self] {
    if (FingerTutorialX* f = self.Get()) f->CooldownOff();
  });
}

void FingerTutorialX::CooldownOff() {
  // The pause between taps while the button stays shown: the next tap waits for the cooldown.
  cooldown = true;
  StartCooldown();
  isAnimating = false;
}

void FingerTutorialX::SetVisible() {
  isDisabled = false;
  AnimateClickTouch();
  cooldown = true;
  StartCooldown();
}

void FingerTutorialX::SetInvisible() {
  isDisabled = true;
  fingertap::Hide(GetWorld()->Tweens(), GetNode(), spriteRenderer.Get());
}

void FingerTutorialX::StartCooldown() {
  // The only routine a finger runs is this wait: an earlier one must not end the new cooldown early.
  StopAllCoroutines();
  StartCoroutine(CooldownAfterCloseOfRevertIcon());
}

engine::Routine FingerTutorialX::CooldownAfterCloseOfRevertIcon() {
  co_await engine::WaitSeconds{kCooldownTime};
  cooldown = false;
}
