// Fades of a rotation-arrow or side-highlight sprite.
#include "cubes/ArrowSpriteHelper.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

namespace {
constexpr float kFadeTime = 0.2f;
}

void ArrowSpriteHelper::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "spriteRenderer", spriteRenderer);
  engine::Field(v, "originalAlpha", originalAlpha);
}

void ArrowSpriteHelper::Awake() { spriteRenderer = GetComponent<engine::SpriteRenderer>(); }

void ArrowSpriteHelper::ShowArrow(bool state) {
  engine::SpriteRenderer* sprite = spriteRenderer.Get();
  if (!sprite) return;
  engine::Handle<engine::SpriteRenderer> target(sprite);
  GetWorld()->Tweens().ToAlpha(
      [target] { return target ? target->color : engine::Color::White(); },
      [target](engine::Color c) {
        if (target) target->color = c;
      },
      state ? originalAlpha : 0.0f, kFadeTime, sprite);
}
