// The restart button.
#include "ui/RestartButton.h"

#include "engine/Tween.h"
#include "engine/World.h"

// Start and both fade-ins compare the active build index with kFirstRestartLevel: scene 5 hides
// the button, scene 6 keeps it. A press stops game time and all tweens before it asks for the
// reload.
void RestartButton::Awake() {
  FindButtonAndImage();
  SetImageAlpha(kCreatedAlpha);
}

void RestartButton::Start() {
  if (ActiveBuildIndex() < kFirstRestartLevel) HideInstant();
}

void RestartButton::FadeIn() {
  if (ActiveBuildIndex() >= kFirstRestartLevel) Show(kVisibleAlpha);
}

void RestartButton::FadeInInstant() {
  if (ActiveBuildIndex() >= kFirstRestartLevel) ShowInstant(kVisibleAlpha);
}

void RestartButton::RestartKlocki() {
  engine::World& world = *GetWorld();
  const int index = ActiveBuildIndex();
  world.SetTimeScale(0.0f);
  world.Tweens().KillAll(false);
  world.LoadScene(index);
}
