// Ripple spread and refused-move flash.
#include "presentation/RippleScript.h"

#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

namespace {
constexpr float kDenyAlpha = 0.1f;
constexpr float kDenyTime = 0.5f;
constexpr float kNormalAlpha = 0.05f;
constexpr float kSpreadTime = 1.5f;
constexpr float kFadeOutTime = 0.5f;

engine::Color WithAlpha(engine::Color c, float a) {
  c.a = a;
  return c;
}

engine::Tween FadeSprite(engine::TweenService& tweens, engine::SpriteRenderer* sprite, float alpha, float duration) {
  engine::Handle<engine::SpriteRenderer> target(sprite);
  return tweens.ToAlpha([target] { return target ? target->color : engine::Color::Clear(); },
                        [target](engine::Color c) {
                          if (target) target->color = c;
                        },
                        alpha, duration, sprite);
}
}  // namespace

void RippleScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "denyColor", denyColor);
  engine::Field(v, "originalColor", originalColor);
  engine::Field(v, "spriteRenderer", spriteRenderer);
}

void RippleScript::Awake() {
  spriteRenderer = GetComponent<engine::SpriteRenderer>();
  if (spriteRenderer) originalColor = spriteRenderer->color;
}

void RippleScript::StartShockwave(bool isDeny) {
  engine::Node* node = GetNode();
  engine::TweenService& tweens = GetWorld()->Tweens();
  engine::SpriteRenderer* sprite = spriteRenderer.Get();
  tweens.Kill(node);
  if (sprite) tweens.Kill(sprite);
  node->SetLocalScale(engine::vec3::zero);

  engine::Handle<RippleScript> self(this);
  auto onGrown = [self] {
    if (self) self->OnSchockwaveComplete();
  };
  if (isDeny) {
    if (sprite) {
      sprite->color = WithAlpha(denyColor, kDenyAlpha);
      FadeSprite(tweens, sprite, 0.0f, kDenyTime);
    }
    node->SetLocalScale(RIPPLE_SCALE);
    engine::TweenLocalScale(tweens, node, engine::vec3::zero, kDenyTime).OnComplete(onGrown);
  } else {
    if (sprite) sprite->color = WithAlpha(originalColor, kNormalAlpha);
    engine::TweenLocalScale(tweens, node, RIPPLE_SCALE, kSpreadTime).OnComplete(onGrown);
  }
}

void RippleScript::FadeOut() {
  engine::SpriteRenderer* sprite = spriteRenderer.Get();
  if (!sprite) {
    GetNode()->SetLocalScale(engine::vec3::zero);
    return;
  }
  engine::Handle<engine::Node> node(GetNode());
  FadeSprite(GetWorld()->Tweens(), sprite, 0.0f, kFadeOutTime).OnComplete([node] {
    if (node) node->SetLocalScale(engine::vec3::zero);
  });
}

void RippleScript::OnSchockwaveComplete() { FadeOut(); }
