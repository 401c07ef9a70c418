// The first tutorial finger: taps over its block until the block leaves its side.
#include "tutorial/FingerTutorial.h"

#include "blocks/KlocekScript.h"
#include "engine/CachedInstance.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "tutorial/FingerTap.h"

engine::Handle<FingerTutorial> FingerTutorial::instance;

void FingerTutorial::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "spriteRenderer", spriteRenderer);
  engine::Field(v, "isDisabled", isDisabled);
  engine::Field(v, "klocek", klocek);
  engine::Field(v, "wasKlocekTakenOut", wasKlocekTakenOut);
  engine::Field(v, "isAnimating", isAnimating);
  engine::Field(v, "cooldown", cooldown);
}

FingerTutorial* FingerTutorial::Get() { return engine::CachedInstance(instance); }

void FingerTutorial::Awake() {
  spriteRenderer = GetComponentInChildren<engine::SpriteRenderer>();
  if (engine::SpriteRenderer* sprite = spriteRenderer.Get()) sprite->SetAlpha(0.0f);
}

void FingerTutorial::Update() {
  if (GetWorld()->GetTime().timeSinceLevelLoad >= kFirstTapAfter && !wasKlocekTakenOut && !cooldown) {
    AnimateClickTouch();
  }
  const KlocekScript* block = klocek.Get();
  if (!block || !block->isOnSide) wasKlocekTakenOut = true;
}

void FingerTutorial::AnimateClickTouch() {
  if (isAnimating || isDisabled) return;
  isAnimating = true;
  engine::Handle<FingerTutorial> self(this);
  fingertap::Tap(GetWorld()->Tweens(), GetNode(), spriteRenderer.Get(), 0.0f, [self] {
    if (FingerTutorial* f = self.Get()) f->CooldownOff();
  });
}

void FingerTutorial::CooldownOff() { isAnimating = false; }

void FingerTutorial::ToggleDisabled() {
  isDisabled = !isDisabled;
  if (isDisabled) {
    fingertap::Hide(GetWorld()->Tweens(), GetNode(), spriteRenderer.Get());
  } else {
    cooldown = true;
    StartCooldown();
  }
}

void FingerTutorial::StartCooldown() {
  // The only routine a finger runs is this wait: an earlier one must not end the new cooldown early.
  StopAllCoroutines();
  StartCoroutine(CooldownAfterCloseOfRevertIcon());
}

engine::Routine FingerTutorial::CooldownAfterCloseOfRevertIcon() {
  co_await engine::WaitSeconds{kCooldownTime};
  cooldown = false;
}
