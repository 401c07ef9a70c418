// The level-select root of the init-root scene: one instance per run that survives scene
// changes, shows and hides the level-selection screen for the HUD's menu button, and starts the
// level whose icon the player pressed.
//
// The screen is drawn through its own camera, the node "Camera 2D": the screen's overlay draws
// only while that camera is switched on, and it slides with the camera's height, so the camera's
// tween from y = 1000 to 0 brings the screen in from below and the way back takes it out.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class LevelIcon;
}

class LoadLevelInitScript : public engine::Component {
  QT_COMPONENT(LoadLevelInitScript)
 public:
  // Names the first frame looks for: the camera and the screen's root node.
  static constexpr const char* kCamera2DName = "Camera 2D";
  static constexpr const char* kLevelSelectRootName = "LevelSelectRoot";
  // The child of the screen root that slides with the camera (anchors stretched over the screen).
  static constexpr const char* kScreenName = "Screen";
  // Local y of the camera node while the menu is hidden and while it is shown.
  static constexpr float kHiddenCameraY = 1000.0f;
  static constexpr float kShownCameraY = 0.0f;
  // Seconds: the camera's move when the menu opens or closes, and the delay after which a
  // hidden screen is switched off.
  static constexpr float kMenuMoveTime = 0.3f;
  static constexpr float kDeactivateDelay = 0.5f;
  // Seconds from an accepted icon press to its level load.
  static constexpr float kLevelLoadDelay = 0.3f;
  static constexpr float kClickVolume = 0.2f;
  static constexpr float kClickPitch = 0.5f;

  // The node "Camera 2D" (taken on the first frame).
  engine::Handle<engine::Node> camera2D;
  // The level-selection screen's root, made a child of this node on the first frame.
  engine::Handle<engine::Node> levelSelectRoot;
  // True from an accepted icon press until re-armed; a press is ignored while it is true.
  bool clickHandled = false;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  // The surviving instance, found among the loaded scenes when absent; nullptr before the
  // init-root scene is loaded.
  static LoadLevelInitScript* Get();

  // Hides the menu: with `init`, at once and with the camera switched off; otherwise the menu
  // colour fades out and the camera moves away over 0.3 s. Either way the screen is switched
  // off half a second later unless the menu was opened again in the meantime.
  void HideMenu(bool init);
  // Switches the screen and the camera on and moves the camera in over 0.3 s.
  void ShowMenu();
  // True from ShowMenu until HideMenu.
  bool IsMenuShown() const { return menuShown_; }

  // A press on a level icon: the first one plays the click cue and loads the icon's level 0.3 s
  // later; every further press is ignored until SetClickHandled(false).
  void HandleLevelLoad(engine::LevelIcon& icon);
  void SetClickHandled(bool state) { clickHandled = state; }
  bool IsClickHandled() const { return clickHandled; }

  // Timed routines (see HideMenu and HandleLevelLoad). HandleClickCooldown re-arms the icons
  // after 1 s; nothing in the game calls it.
  engine::Routine StartNewLevel(float time, engine::Handle<engine::LevelIcon> icon);
  engine::Routine DeactivateLevelRootObject(float delay, bool activeState);
  engine::Routine HandleClickCooldown();

  static engine::Handle<LoadLevelInitScript> instance;

 private:
  // The screen's overlay follows the camera: drawn while it is on, offset by its height.
  void FollowCamera();

  bool menuShown_ = false;
  // ShowMenu calls so far: a pending switch-off skips when the menu was opened since its hide.
  int showCount_ = 0;
};
