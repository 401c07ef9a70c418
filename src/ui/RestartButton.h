// The HUD's restart button: reloads the level. It is shown only in scenes with build index
// kFirstRestartLevel or more; elsewhere showing it changes nothing.
#pragma once

#include "ui/HudButton.h"

class RestartButton final : public HudButton {
  QT_COMPONENT(RestartButton)
 public:
  void Awake() override;
  void Start() override;

  void FadeIn();
  void FadeOut() { Hide(); }
  void FadeInInstant();
  void FadeOutInstant() { HideInstant(); }
  // The press: game-time scale 0, every tween killed where it stands, and the active scene
  // loaded again by its build index.
  void RestartKlocki();

  static constexpr float kVisibleAlpha = 0.8f;
  static constexpr float kCreatedAlpha = 0.5f;
  static constexpr int kFirstRestartLevel = 6;
};
