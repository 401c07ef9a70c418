// The HUD's menu button: opens and closes the menu. Starts half-visible; hidden on its first
// frame in the scenes with build index 0 and 1 (the logo and boot scenes).
#pragma once

#include "ui/HudButton.h"

class MenuButton final : public HudButton {
  QT_COMPONENT(MenuButton)
 public:
  void Awake() override;
  void Start() override;

  void FadeIn() { Show(kVisibleAlpha); }
  void FadeOut() { Hide(); }
  void FadeInInstant() { ShowInstant(kVisibleAlpha); }
  void FadeOutInstant() { HideInstant(); }
  // The press: ToggleMenu() of the HUD.
  void ToggleMenu();

  static constexpr float kVisibleAlpha = 0.95f;
  static constexpr float kCreatedAlpha = 0.5f;
};
