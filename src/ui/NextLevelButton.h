// The HUD's next-level button: goes to the next level. Shown only below the stored progress
// ("level_progress", read with the default 1); it starts hidden and nothing in the HUD shows
// it, so only scene content does.
#pragma once

#include "ui/HudButton.h"

class NextLevelButton final : public HudButton {
  QT_COMPONENT(NextLevelButton)
 public:
  // Hidden at once.
  void Awake() override;

  // Shown when the active scene's build index is below the stored progress, hidden otherwise.
  void FadeIn();
  void FadeOut() { Hide(); }
  // Stops the image's fades; hidden when levelIndex is at or above the stored progress, shown
  // otherwise.
  void RefreshButtonState(int levelIndex);
  // The press: the click cue, NextLevel() of the level controller, and both level buttons
  // refreshed for the level after the one being left.
  void GoToNextLevel();

 private:
  int StoredProgress() const;
};
