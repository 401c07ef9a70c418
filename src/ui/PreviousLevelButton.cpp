// The previous-level button.
#include "ui/PreviousLevelButton.h"

#include "audio/AudioConfig.h"
#include "engine/Audio.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/Image.h"
#include "flow/GameManagerScript.h"
#include "ui/UIScript.h"

// Starts hidden, then shows or hides itself by a build index: FadeIn uses the active scene's,
// RefreshButtonState the one its caller passes. A press goes to the level controller and then
// refreshes the next-level button through UIScript and this one directly.
void PreviousLevelButton::Awake() { HideInstant(); }

void PreviousLevelButton::FadeIn() {
  if (ActiveBuildIndex() <= 1) {
    HideInstant();
  } else {
    Show(1.0f);
  }
}

void PreviousLevelButton::RefreshButtonState(int newLevelIndex) {
  KillImageTweens();
  if (newLevelIndex <= 0) {
    HideInstant();
  } else {
    Show(1.0f);
  }
}

void PreviousLevelButton::FadeBackIn() { FadeImage(1.0f, kFadeBackTime); }

void PreviousLevelButton::GoToPreviousLevel() {
  engine::World& world = *GetWorld();
  KillImageTweens();
  if (engine::Image* img = image.Get()) {
    // The callbacks run on later frames, when the image or this button may be gone, so both are
    // held by handles.
    engine::Handle<engine::Image> h(img);
    engine::Handle<PreviousLevelButton> self(this);
    world.Tweens()
        .ToAlpha([h] { return h ? h->color : engine::Color::White(); },
                 [h](engine::Color c) {
                   if (h) h->color = c;
                 },
                 kDipAlpha, kDipTime, img)
        .OnComplete([self] {
          if (self) self->FadeBackIn();
        });
  }
  world.Service<engine::AudioManager>().Play(AudioConfig::CLICK, UIScript::kClickVolume, UIScript::kClickPitch);
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->PrevLevel();
  const int b = ActiveBuildIndex();
  if (UIScript* ui = UIScript::Get()) ui->CallRefreshNextButtonState(b - 1);
  // Leaving scene 2 passes 0 and hides the button; leaving scene 3 passes 1 and shows it.
  RefreshButtonState(b - 2);
}
