// The HUD's previous-level button: goes to the previous level. Hidden at once at and below
// build index 1; it starts hidden and nothing in the HUD shows it, so only scene content does.
#pragma once

#include "ui/HudButton.h"

class PreviousLevelButton final : public HudButton {
  QT_COMPONENT(PreviousLevelButton)
 public:
  // Hidden at once.
  void Awake() override;

  // Hidden at once when the active scene's build index is 1 or less, shown otherwise.
  void FadeIn();
  void FadeOut() { Hide(); }
  // Stops the image's fades; hidden at once when newLevelIndex is 0 or less, shown otherwise.
  void RefreshButtonState(int newLevelIndex);
  // Alpha 1 over kFadeBackTime seconds.
  void FadeBackIn();
  // The press: a short dip of the image, the click cue, PrevLevel() of the level controller, and
  // both level buttons refreshed for the level before the one being left.
  void GoToPreviousLevel();

  static constexpr float kFadeBackTime = 0.05f;
  static constexpr float kDipAlpha = 0.3f;
  static constexpr float kDipTime = 0.15f;
};
