// The HUD's exit button: quits the application. Its show and hide do nothing, so the HUD never
// makes it visible; scene content may still fade it back in.
#pragma once

#include "ui/HudButton.h"

class ExitButton final : public HudButton {
  QT_COMPONENT(ExitButton)
 public:
  // Hidden at once.
  void Awake() override;

  void FadeIn() {}
  void FadeOut() {}
  // Alpha 1 over kFadeBackTime seconds.
  void FadeBackIn();
  // The press: the application quits.
  void ExitGame();

  static constexpr float kFadeBackTime = 0.05f;
};
