// Menu background fades.
#include "presentation/MenuCameraColorScript.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

namespace {
constexpr float kFadeTime = 0.3f;
}

void MenuCameraColorScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "spriteRenderer", spriteRenderer); }

void MenuCameraColorScript::Awake() { spriteRenderer = GetComponentInChildren<engine::SpriteRenderer>(); }

void MenuCameraColorScript::FadeIn() { FadeTo(1.0f); }

void MenuCameraColorScript::FadeOut() { FadeTo(0.0f); }

void MenuCameraColorScript::FadeTo(float alpha) {
  engine::SpriteRenderer* sprite = spriteRenderer.Get();
  if (!sprite) return;
  engine::TweenService& tweens = GetWorld()->Tweens();
  tweens.Kill(sprite);
  engine::Handle<engine::SpriteRenderer> target(sprite);
  tweens.ToAlpha([target] { return target ? target->color : engine::Color::Clear(); },
                 [target](engine::Color c) {
                   if (target) target->color = c;
                 },
                 alpha, kFadeTime, sprite);
}
