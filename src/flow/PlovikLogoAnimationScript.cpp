// The closing level's studio mark.
#include "flow/PlovikLogoAnimationScript.h"

#include "audio/AudioConfig.h"
#include "engine/Audio.h"
#include "engine/CachedInstance.h"
#include "engine/Node.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "flow/LevelAnimator.h"
#include "presentation/BloomControl.h"

engine::Handle<PlovikLogoAnimationScript> PlovikLogoAnimationScript::instance;

PlovikLogoAnimationScript* PlovikLogoAnimationScript::Get() { return engine::CachedInstance(instance); }

void PlovikLogoAnimationScript::AnimateLogoIn() {
  engine::Handle<PlovikLogoAnimationScript> self(this);
  engine::TweenLocalScale(GetWorld()->Tweens(), GetNode(), 1.0f, 0.6f)
      .SetEase(engine::Ease::OutCirc)
      .OnComplete([self] {
        if (self) self->AnimatePlovikBetween();
      });
}

void PlovikLogoAnimationScript::AnimatePlovikBetween() {
  engine::World& world = *GetWorld();
  engine::Handle<PlovikLogoAnimationScript> self(this);
  // The target is relative to the scale at this moment: after the grow-in to 1 it is 1.05.
  engine::TweenLocalScale(world.Tweens(), GetNode(), GetNode()->LocalScale() * 1.05f, 2.0f)
      .SetEase(engine::Ease::Linear)
      .OnComplete([self] {
        if (self) self->StartCoroutine(self->AnimatePlovikOutCO());
      });
  // Started next to the scale tween and not from its completion, so glow and swell run together. A
  // scene without a bloom control only loses the glow.
  if (BloomControl* bloom = world.FindObjectOfType<BloomControl>()) bloom->BloomPlovikOut();
}

engine::Routine PlovikLogoAnimationScript::AnimatePlovikOutCO() {
  engine::World& world = *GetWorld();
  world.Service<engine::AudioManager>().Play(AudioConfig::ANIMATE_LEVEL_OUT, 0.3f, 0.8f);
  engine::Handle<PlovikLogoAnimationScript> self(this);
  engine::TweenLocalScale(world.Tweens(), GetNode(), 0.01f, 0.3f)
      .SetEase(engine::Ease::InBack)
      .OnComplete([self] {
        if (self) self->NextLevel();
      });
  // The routine never waits; co_return is what makes it a coroutine. The next step comes from the
  // tween's completion.
  co_return;
}

void PlovikLogoAnimationScript::NextLevel() {
  if (LevelAnimator* animator = LevelAnimator::Get()) animator->NextLevel();
}
