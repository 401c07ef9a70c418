// The HUD's controller: one per run, on the root of the HUD (a screen overlay that survives scene
// changes). It holds the HUD's buttons and owns the menu state, isMenuVisible. Opening the menu
// shows the level-selection screen with the settings buttons (battery saver, sound and music
// mutes) and, in later levels, the restart button; closing it hides them and brings back the
// staging switch button. Other components reach it through Get(); a level without a HUD plays
// on without one (every caller tests for nullptr).
//
// Lifetime: created with the HUD, its node is moved to the survivors on creation and lives for
// the whole run. A second HUD created later (a second copy of the boot scene's HUD) removes
// itself, so the first one stays the only one. Main loop only.
#pragma once

#include "engine/Component.h"

class NextLevelButton;
class PreviousLevelButton;
class MuteButton;
class MenuButton;
class MuteButtonMusic;
class ExitButton;
class BatterySaverScript;
class LevelNumberScript;
class RestartButton;
class StagingSwitchButton;
class FullVersionLink;
class OstrelLink;

class UIScript : public engine::Component {
  QT_COMPONENT(UIScript)
 public:
  // --- the HUD's buttons (scene content) ---
  engine::Handle<NextLevelButton> nextLevelButton;
  engine::Handle<PreviousLevelButton> previousLevelButton;
  engine::Handle<MuteButton> muteButton;
  engine::Handle<MenuButton> menuButton;
  engine::Handle<MuteButtonMusic> muteButtonMusic;
  engine::Handle<ExitButton> exitButton;
  engine::Handle<BatterySaverScript> batterySaver;
  // Not used by the controller.
  engine::Handle<LevelNumberScript> levelNumber;
  engine::Handle<RestartButton> restartButton;
  engine::Handle<StagingSwitchButton> stagingSwitchButton;
  engine::Handle<FullVersionLink> fullVersionLink;
  // Scene setting marking the publisher edition's HUD; nothing reads it.
  bool isOstrel = false;
  engine::Handle<OstrelLink> ostrelLink;
  engine::Handle<OstrelLink> ostrelLink2;

  // --- state ---
  // True while the menu is open.
  bool isMenuVisible = false;

  void Fields(engine::FieldVisitor& v) override;
  // Keeps the first HUD of the run alive across scene changes; removes a later one.
  void Awake() override;

  // The HUD of the loaded scenes (cached; found again once the cached one is destroyed), or
  // nullptr when there is none.
  static UIScript* Get();

  bool IsMenuOpened() const { return isMenuVisible; }
  // Plays the click cue, flips isMenuVisible, and shows or hides the menu and its buttons.
  void ToggleMenu();
  void ShowMenuButton();
  // The menu button fades out; the staging switch button goes at once (the level is solved).
  void HideMenuButtonWithFade();
  // The menu button and the staging switch button go at once (boot).
  void HideMenuButton();
  void DisableMenuButton() { HideMenuButton(); }
  void EnableMenuButton();
  void AnimateStagingSwitchButtonIn();
  void HideStagingSwitchButton();
  // Forward to RefreshButtonState of the next-level / previous-level button.
  void CallRefreshNextButtonState(int newLevelIndex);
  void CallRefreshPrevButtonState(int newLevelIndex);

  // Cache of Get().
  static engine::Handle<UIScript> instance;

  // The click cue of the menu and level buttons.
  static constexpr float kClickVolume = 0.3f;
  static constexpr float kClickPitch = 0.8f;

 private:
  void CloseMenu();
  void OpenMenu();
  // True when this component is a second HUD and removed itself.
  bool isDuplicate_ = false;
};
