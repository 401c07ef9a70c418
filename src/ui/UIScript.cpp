// The HUD's controller.
#include "ui/UIScript.h"

#include "audio/AudioConfig.h"
#include "engine/Audio.h"
#include "engine/CachedInstance.h"
#include "engine/World.h"
#include "ui/BatterySaverScript.h"
#include "ui/ExitButton.h"
#include "ui/FullVersionLink.h"
#include "ui/LevelNumberScript.h"
#include "ui/MenuButton.h"
#include "ui/MuteButton.h"
#include "ui/MuteButtonMusic.h"
#include "ui/NextLevelButton.h"
#include "ui/OstrelLink.h"
#include "ui/PreviousLevelButton.h"
#include "ui/RestartButton.h"
#include "ui/StagingSwitchButton.h"

engine::Handle<UIScript> UIScript::instance;

void UIScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "nextLevelButton", nextLevelButton);
  engine::Field(v, "previousLevelButton", previousLevelButton);
  engine::Field(v, "muteButton", muteButton);
  engine::Field(v, "menuButton", menuButton);
  engine::Field(v, "muteButtonMusic", muteButtonMusic);
  engine::Field(v, "exitButton", exitButton);
  engine::Field(v, "batterySaver", batterySaver);
  engine::Field(v, "levelNumber", levelNumber);
  engine::Field(v, "restartButton", restartButton);
  engine::Field(v, "stagingSwitchButton", stagingSwitchButton);
  engine::Field(v, "fullVersionLink", fullVersionLink);
  engine::Field(v, "isOstrel", isOstrel);
  engine::Field(v, "ostrelLink", ostrelLink);
  engine::Field(v, "ostrelLink2", ostrelLink2);
  engine::Field(v, "isMenuVisible", isMenuVisible);
}

UIScript* UIScript::Get() { return engine::CachedInstance(instance); }

void UIScript::Awake() {
  engine::World& world = *GetWorld();
  // The HUD exists once per run: the first one found stays, a later copy goes.
  for (UIScript* other : world.FindObjectsOfType<UIScript>()) {
    if (other != this && !other->isDuplicate_) {
      isDuplicate_ = true;
      world.Destroy(GetNode()->Root());
      return;
    }
  }
  instance = this;
  world.DontDestroyOnLoad(GetNode());
}

void UIScript::ToggleMenu() {
  GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::CLICK, kClickVolume, kClickPitch);
  const bool wasOpen = isMenuVisible;
  isMenuVisible = !isMenuVisible;
  if (wasOpen) {
    CloseMenu();
  } else {
    OpenMenu();
  }
}

void UIScript::CloseMenu() {
  // The level-select root arrives later: HideMenu(false) of LoadLevelInitScript runs here.
  if (StagingSwitchButton* b = stagingSwitchButton.Get()) b->FadeIn();
  if (RestartButton* b = restartButton.Get()) b->FadeOut();
  if (BatterySaverScript* b = batterySaver.Get()) b->FadeOut();
  // The publisher persister arrives later: with one, both publisher links are hidden here.
  if (MuteButton* b = muteButton.Get()) b->FadeOut();
  if (MuteButtonMusic* b = muteButtonMusic.Get()) b->FadeOut();
  if (FullVersionLink* b = fullVersionLink.Get()) b->FadeOut();
  if (ExitButton* b = exitButton.Get()) b->FadeOut();
}

void UIScript::OpenMenu() {
  // The level-select root arrives later: ShowMenu() of LoadLevelInitScript runs here.
  if (BatterySaverScript* b = batterySaver.Get()) b->FadeIn();
  if (MuteButton* b = muteButton.Get()) b->FadeIn();
  if (MuteButtonMusic* b = muteButtonMusic.Get()) b->FadeIn();
  if (RestartButton* b = restartButton.Get()) b->FadeIn();
  if (StagingSwitchButton* b = stagingSwitchButton.Get()) b->FadeOut();
  if (FullVersionLink* b = fullVersionLink.Get()) b->FadeIn();
  // The publisher persister arrives later: with one, both publisher links are shown here.
  if (ExitButton* b = exitButton.Get()) b->FadeIn();
}

void UIScript::ShowMenuButton() {
  if (MenuButton* b = menuButton.Get()) b->FadeIn();
}

void UIScript::HideMenuButtonWithFade() {
  if (MenuButton* b = menuButton.Get()) b->FadeOut();
  if (StagingSwitchButton* b = stagingSwitchButton.Get()) b->FadeOutInstant();
}

void UIScript::HideMenuButton() {
  if (MenuButton* b = menuButton.Get()) b->FadeOutInstant();
  if (StagingSwitchButton* b = stagingSwitchButton.Get()) b->FadeOutInstant();
}

void UIScript::EnableMenuButton() {
  if (MenuButton* b = menuButton.Get()) b->FadeInInstant();
  if (StagingSwitchButton* b = stagingSwitchButton.Get()) b->FadeInInstant();
}

void UIScript::AnimateStagingSwitchButtonIn() {
  if (StagingSwitchButton* b = stagingSwitchButton.Get()) b->FadeIn();
}

void UIScript::HideStagingSwitchButton() {
  if (StagingSwitchButton* b = stagingSwitchButton.Get()) b->FadeOutInstant();
}

void UIScript::CallRefreshNextButtonState(int newLevelIndex) {
  if (NextLevelButton* b = nextLevelButton.Get()) b->RefreshButtonState(newLevelIndex);
}

void UIScript::CallRefreshPrevButtonState(int newLevelIndex) {
  if (PreviousLevelButton* b = previousLevelButton.Get()) b->RefreshButtonState(newLevelIndex);
}
