// The staging switch button: its lock, fades and the press that turns the staging page.
#include "ui/StagingSwitchButton.h"

#include "audio/AudioConfig.h"
#include "blocks/StagingContainer.h"
#include "engine/Audio.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/Image.h"
#include "flow/GameManagerScript.h"

void StagingSwitchButton::Fields(engine::FieldVisitor& v) {
  HudButton::Fields(v);
  engine::Field(v, "lockShow", lockShow);
  engine::Field(v, "animationLock", animationLock);
}

void StagingSwitchButton::Awake() {
  FindButtonAndImage();
  FadeImage(CREATED_ALPHA, 0.0f);
}

void StagingSwitchButton::Start() {
  GameManagerScript* gm = GameManagerScript::Get();
  if (!gm || gm->isStagingSwitch) return;
  lockShow = true;
  FadeImage(0.0f, 0.0f);
  SetInteractable(false);
}

void StagingSwitchButton::CheckLockShow() {
  if (GameManagerScript* gm = GameManagerScript::Get()) lockShow = !gm->isStagingSwitch;
}

void StagingSwitchButton::FadeInInstant() {
  CheckLockShow();
  if (lockShow) {
    FadeOutInstant();
    return;
  }
  // A fade still running would outlast the instant one and win.
  KillImageTweens();
  FadeImage(SHOWN_ALPHA, 0.0f);
  SetInteractable(true);
}

void StagingSwitchButton::FadeIn() {
  CheckLockShow();
  if (lockShow) return;
  FadeImage(SHOWN_ALPHA, kFadeTime);
  if (engine::Image* img = image.Get()) {
    engine::PunchLocalScale(GetWorld()->Tweens(), img->GetNode(), {PUNCH_SCALE, PUNCH_SCALE, PUNCH_SCALE}, PUNCH_TIME,
                            0, 1.0f);
  }
  SetInteractable(true);
}

void StagingSwitchButton::FadeOut() {
  FadeImage(0.0f, kFadeTime);
  SetInteractable(false);
}

void StagingSwitchButton::FadeOutInstant() {
  if (!image) FindButtonAndImage();
  // A fade-in still running (the level start right after the HUD brought the button in) would
  // outlast the instant fade and show a button that takes no clicks.
  KillImageTweens();
  SetImageAlpha(0.0f);
  FadeImage(0.0f, 0.0f);
  SetInteractable(false);
}

void StagingSwitchButton::SwitchStaging() {
  if (animationLock) return;
  animationLock = true;
  if (StagingContainer* staging = StagingContainer::Get()) staging->SwitchPage();
  GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::CLICK, 0.2f, 0.5f);

  engine::Image* img = image.Get();
  if (!img) {
    // Nothing to turn: the press lock has nothing to wait for.
    UnlockButton();
    return;
  }
  engine::Node* node = img->GetNode();
  const engine::Quat end = engine::Euler(180.0f, 0.0f, 0.0f) * node->LocalRotation();
  engine::Handle<StagingSwitchButton> self(this);
  auto unlock = [self] {
    if (StagingSwitchButton* b = self.Get()) b->UnlockButton();
  };
  // A turn killed before its end (every scene change kills all tweens) frees the press too;
  // otherwise the surviving HUD would keep the button locked in the next level.
  engine::TweenLocalRotationQuat(GetWorld()->Tweens(), node, end, TURN_TIME).OnComplete(unlock).OnKill(unlock);
}
