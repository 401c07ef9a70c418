// The HUD's staging switch button: lets the player leaf through the staging pages by hand in a
// level that allows it (isStagingSwitch of the level controller); elsewhere it stays hidden and
// takes no clicks (lockShow). Its image is the one on the descendant that carries
// InnerImageScript; a press turns the shown page (SwitchPage of the level's StagingContainer) and
// flips the image half a turn about its x axis over 0.3 s, during which further presses are
// ignored (animationLock). The HUD calls the fades when it shows or hides its buttons.
#pragma once

#include "ui/HudButton.h"

class StagingSwitchButton final : public HudButton {
  QT_COMPONENT(StagingSwitchButton)
 public:
  // Image alpha when created, and when shown.
  static constexpr float CREATED_ALPHA = 0.5f;
  static constexpr float SHOWN_ALPHA = 0.8f;
  // Seconds of the image's half turn after a press (the press lock lasts as long).
  static constexpr float TURN_TIME = 0.3f;
  // The punch of the image's scale when it fades in: along each axis, and its seconds.
  static constexpr float PUNCH_SCALE = 0.2f;
  static constexpr float PUNCH_TIME = 0.3f;

  // The level has no page switching: the button stays hidden.
  bool lockShow = false;
  // A page switch animation of the button is running.
  bool animationLock = false;

  // "button", "image", "lockShow", "animationLock".
  void Fields(engine::FieldVisitor& v) override;
  // Finds the button and the image; the image goes to CREATED_ALPHA at once.
  void Awake() override;
  // In a level whose controller has no page switching: locked, hidden, no clicks.
  void Start() override;

  // lockShow = not isStagingSwitch of the level controller, when there is one.
  void CheckLockShow();
  // Fades to SHOWN_ALPHA over 0.2 s with a punch of the image's scale, and takes clicks; nothing
  // while locked.
  void FadeIn();
  // Fades to 0 over 0.2 s and stops taking clicks.
  void FadeOut();
  // SHOWN_ALPHA at once and clicks, or, while locked, FadeOutInstant.
  void FadeInInstant();
  // Alpha 0 at once and no clicks; finds the image and the button first when they are missing.
  void FadeOutInstant();
  // The press: ignored while animationLock; otherwise turns the staging page, plays CLICK and
  // starts the image's half turn, whose end calls UnlockButton.
  void SwitchStaging();
  void UnlockButton() { animationLock = false; }
};
