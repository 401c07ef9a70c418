// The next-level button.
#include "ui/NextLevelButton.h"

#include "audio/AudioConfig.h"
#include "engine/Audio.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/PrefsConfig.h"
#include "ui/UIScript.h"

namespace {
// The progress these checks read when none is stored.
constexpr int kDefaultProgress = 1;
}  // namespace

void NextLevelButton::Awake() { HideInstant(); }

int NextLevelButton::StoredProgress() const {
  return GetWorld()->Service<engine::StoreService>().Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS, kDefaultProgress);
}

void NextLevelButton::FadeIn() {
  if (ActiveBuildIndex() < StoredProgress()) {
    Show(1.0f);
  } else {
    Hide();
  }
}

void NextLevelButton::RefreshButtonState(int levelIndex) {
  KillImageTweens();
  if (levelIndex >= StoredProgress()) {
    Hide();
  } else {
    Show(1.0f);
  }
}

void NextLevelButton::GoToNextLevel() {
  KillImageTweens();
  GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::CLICK, UIScript::kClickVolume, UIScript::kClickPitch);
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->NextLevel();
  // The level being left: the new scene loads at the end of the frame.
  const int b = ActiveBuildIndex();
  if (UIScript* ui = UIScript::Get()) ui->CallRefreshPrevButtonState(b);
  RefreshButtonState(b + 1);
}
