// The HUD's battery saver button, shown with the menu's settings buttons. For now only its show
// and hide, which the HUD calls: switching the saver arrives with the quality manager.
#pragma once

#include "ui/HudButton.h"

class BatterySaverScript final : public HudButton {
  QT_COMPONENT(BatterySaverScript)
 public:
  bool isBatterySave = false;
  // Alpha of the shown button while the saver is on.
  float muteAlpha = 0.4f;
  // Level setting.
  bool iPhoneXScreenshotMode = false;

  // "button", "image", "isBatterySave", "muteAlpha", "iPhoneXScreenshotMode".
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  void FadeIn() { Show(isBatterySave ? muteAlpha : 1.0f); }
  void FadeOut() { Hide(); }
  // The press.
  void ToggleBatterySave();
};
