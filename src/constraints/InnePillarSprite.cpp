// Breathing and blinking of the sprites inside pillars.
#include "constraints/InnePillarSprite.h"

#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "presentation/AssetsHolder.h"

namespace {
constexpr float kBreathTime = 1.5f;
constexpr float kBreathHigh = 1.0f;
constexpr float kBreathLow = 0.9f;
constexpr float kBlinkTime = 0.3f;
constexpr float kBlinkAlpha = 1.0f;
constexpr float kBlinkScaleY = 1.3f;
constexpr float kBlinkBackAlpha = 0.95f;
constexpr float kBlinkBackFadeTime = 0.7f;
constexpr float kBlinkBackScaleTime = 0.6f;
}  // namespace

void InnePillarSprite::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "spriteRenderer", spriteRenderer);
  engine::Field(v, "isBlinking", isBlinking);
  engine::Field(v, "originalScaleY", originalScaleY);
  engine::Field(v, "changeColor", changeColor);
}

void InnePillarSprite::Awake() {
  originalScaleY = GetNode()->LocalScale().y;
  spriteRenderer = GetComponent<engine::SpriteRenderer>();
  if (changeColor) {
    engine::SpriteRenderer* sprite = spriteRenderer.Get();
    AssetsHolder* assets = AssetsHolder::Get();
    if (sprite && assets) sprite->color = assets->innerPillarSpriteColor;
  }
  FadePartialyIn();
}

engine::Tween InnePillarSprite::FadeTo(float alpha, float duration) {
  engine::SpriteRenderer* sprite = spriteRenderer.Get();
  if (!sprite) return {};
  engine::Handle<engine::SpriteRenderer> target(sprite);
  return GetWorld()->Tweens().ToAlpha(
      [target] { return target ? target->color : engine::Color::White(); },
      [target](engine::Color c) {
        if (target) target->color = c;
      },
      alpha, duration, sprite);
}

void InnePillarSprite::FadePartialyIn() {
  engine::Handle<InnePillarSprite> self(this);
  actualTween = FadeTo(kBreathHigh, kBreathTime).OnComplete([self] {
    if (InnePillarSprite* s = self.Get()) s->FadeBack();
  });
}

void InnePillarSprite::FadeBack() {
  isBlinking = false;
  engine::Handle<InnePillarSprite> self(this);
  actualTween = FadeTo(kBreathLow, kBreathTime).OnComplete([self] {
    if (InnePillarSprite* s = self.Get()) s->FadePartialyIn();
  });
}

void InnePillarSprite::Blink() {
  if (isBlinking) return;
  isBlinking = true;
  actualTween.Kill();
  engine::Handle<InnePillarSprite> self(this);
  FadeTo(kBlinkAlpha, kBlinkTime).OnComplete([self] {
    if (InnePillarSprite* s = self.Get()) s->BlinkBack();
  });
  engine::Node* node = GetNode();
  const engine::Vec3 scale = node->LocalScale();
  engine::TweenLocalScale(GetWorld()->Tweens(), node, {scale.x, kBlinkScaleY, scale.z}, kBlinkTime);
}

void InnePillarSprite::BlinkBack() {
  engine::Handle<InnePillarSprite> self(this);
  FadeTo(kBlinkBackAlpha, kBlinkBackFadeTime).OnComplete([self] {
    if (InnePillarSprite* s = self.Get()) s->FadeBack();
  });
  engine::Handle<engine::Node> node(GetNode());
  GetWorld()->Tweens().To(
      [node] { return node ? node->LocalScale().y : 0.0f; },
      [node](float y) {
        if (!node) return;
        engine::Vec3 s = node->LocalScale();
        s.y = y;
        node->SetLocalScale(s);
      },
      originalScaleY, kBlinkBackScaleTime, GetNode());
}
