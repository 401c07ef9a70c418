// The tutorial fingers' tap sequence and hide.
#include "tutorial/FingerTap.h"

#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/TweenNode.h"
#include "engine/render/SpriteRenderer.h"

namespace fingertap {
namespace {

engine::Tween Fade(engine::TweenService& tweens, engine::SpriteRenderer* sprite, float alpha, float duration) {
  engine::Handle<engine::SpriteRenderer> h(sprite);
  return tweens.ToAlpha([h] { return h ? h->color : engine::Color::Clear(); },
                        [h](engine::Color c) {
                          if (h) h->color = c;
                        },
                        alpha, duration, sprite);
}

}  // namespace

engine::Sequence Tap(engine::TweenService& tweens, engine::Node* node, engine::SpriteRenderer* sprite, float delay,
                     engine::TweenCallback onComplete) {
  engine::Sequence tap = tweens.NewSequence();
  if (sprite) tap.Append(Fade(tweens, sprite, 1.0f, kFadeInTime).SetEase(engine::Ease::InSine));
  tap.Append(engine::TweenLocalRotation(tweens, node, kPressedEuler, kPressTime));
  tap.Append(engine::TweenLocalRotation(tweens, node, kRestEuler, kReleaseTime));
  if (sprite) {
    tap.Append(Fade(tweens, sprite, 0.0f, kFadeOutTime).SetEase(engine::Ease::OutSine));
    tap.Append(Fade(tweens, sprite, 0.0f, kPauseTime));
  } else {
    tap.AppendInterval(kFadeOutTime + kPauseTime);
  }
  if (delay > 0) tap.SetDelay(delay);
  tap.OnComplete(std::move(onComplete));
  return tap;
}

void Hide(engine::TweenService& tweens, engine::Node* node, engine::SpriteRenderer* sprite) {
  tweens.Kill(node, false);
  if (sprite) {
    tweens.Kill(sprite, false);
    Fade(tweens, sprite, 0.0f, kHideTime);
  }
  engine::TweenLocalRotation(tweens, node, kRestEuler, kHideTime);
}

}  // namespace fingertap
