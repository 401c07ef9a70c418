// The HUD's staging switch button: leafs through the staging pages of a level that allows it.
// For now only its show and hide, which the HUD calls: turning the pages arrives with the staging
// area. With lockShow it stays hidden.
#pragma once

#include "ui/HudButton.h"

class StagingSwitchButton final : public HudButton {
  QT_COMPONENT(StagingSwitchButton)
 public:
  // The level has no page switching: the button stays hidden.
  bool lockShow = false;
  // A page switch animation of the button is running.
  bool animationLock = false;

  // "button", "image", "lockShow", "animationLock".
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  void FadeIn();
  void FadeOut() { Hide(); }
  void FadeInInstant();
  void FadeOutInstant() { HideInstant(); }
  // The press.
  void SwitchStaging();
};
