// The studio logo scene's logo and frame-rate measurement.
#include "flow/LogoSceneScript.h"

#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/StoreService.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/LevelAnimator.h"
#include "flow/IconPlovikLogoAnimator.h"
#include "flow/PrefsConfig.h"

#include <cmath>

// Runs a fade sequence and a frame-rate measurement side by side on one node. Start fills the
// first window and builds the sequence; Update then adds up per-frame rates and folds each
// finished window's average into maxFps and minFps. The end of the hold, 1.4 s into the sequence,
// calls OnLogoComplete, which stores whatever extremes have been gathered by then and starts the
// level finish.
void LogoSceneScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "spriteRenderer", spriteRenderer);
  engine::Field(v, "updateInterval", updateInterval);
  engine::Field(v, "accum", accum);
  engine::Field(v, "frames", frames);
  engine::Field(v, "timeleft", timeleft);
  engine::Field(v, "maxFps", maxFps);
  engine::Field(v, "minFps", minFps);
}

void LogoSceneScript::Awake() {
  spriteRenderer = GetComponent<engine::SpriteRenderer>();
  auto& app = GetWorld()->Service<engine::Application>();
  app.SetTargetFrameRate(kFrameRate);
  app.SetQualityLevel(kHighQuality);
}

void LogoSceneScript::Start() {
  engine::World& world = *GetWorld();
  timeleft = updateInterval;
  world.SetTimeScale(1.0f);
  engine::SpriteRenderer* sprite = spriteRenderer.Get();
  if (!sprite) return;
  // Made transparent before the sequence is built, so the first fade has a range to cover.
  sprite->SetAlpha(0.0f);
  // The callbacks hold handles and test them, because the tweens may outlive the sprite or this
  // component.
  engine::Handle<engine::SpriteRenderer> h(sprite);
  auto get = [h] { return h ? h->color : engine::Color::White(); };
  auto set = [h](engine::Color c) {
    if (h) h->color = c;
  };
  engine::Handle<LogoSceneScript> self(this);
  engine::TweenService& tw = world.Tweens();
  tw.NewSequence(sprite)
      .Append(tw.ToAlpha(get, set, 1.0f, kFadeInTime, sprite))
      // The hold: the alpha stays at 1; its end is the logo's end.
      .Append(tw.ToAlpha(get, set, 1.0f, kHoldTime, sprite).OnComplete([self] {
        // Attached to the hold and not to the whole sequence, so the finish starts while the 0.2 s
        // fade-out is still to come.
        if (self) self->OnLogoComplete();
      }))
      .Append(tw.ToAlpha(get, set, 0.0f, kFadeOutTime, sprite));
}

void LogoSceneScript::Update() {
  const engine::Time& time = GetWorld()->GetTime();
  const float dt = time.deltaTime;
  // A frame without frame time has no rate (and would divide by zero).
  if (dt <= 0.0f) return;
  timeleft -= dt;
  // Dividing the time scale by the scaled frame time gives the real rate: at scale 1 a frame of
  // 0.02 s adds 50, and at scale 0.5 the same real frame lasts 0.01 s of game time and also adds
  // 50.
  accum += time.timeScale / dt;
  ++frames;
  if (timeleft > 0.0f) return;
  const float average = accum / static_cast<float>(frames);
  // Too large an average (or an infinite one) counts as beyond belief, never as a maximum.
  const int f = (!std::isfinite(average) || average > static_cast<float>(kMaxCredibleFps) + 1.0f)
                    ? kMaxCredibleFps + 1
                    : static_cast<int>(average);
  if (f > maxFps && f <= kMaxCredibleFps) maxFps = f;
  // An average below 1 truncates to 0 and is not recorded as a minimum.
  if (f >= 1 && f < minFps) minFps = f;
  accum = 0.0f;
  frames = 0;
  timeleft = updateInterval;
}

void LogoSceneScript::OnLogoComplete() {
  engine::World& world = *GetWorld();
  if (IconPlovikLogoAnimator* icon = IconPlovikLogoAnimator::Get()) icon->AnimateOut();
  auto& settings = world.Service<engine::StoreService>().Settings();
  // The rates are written before the finish is started, since that leads to the next scene, and
  // later code reads them from the store.
  settings.SetInt(PrefsConfig::ANDROID_FPS_MAX, maxFps);
  settings.SetInt(PrefsConfig::ANDROID_FPS_MIN, minFps);
  if (LevelAnimator* animator = LevelAnimator::Get()) animator->AnimateLevelFinish();
}
