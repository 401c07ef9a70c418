// The HUD's battery saver button, shown with the menu's settings buttons: it shows the stored
// saver state and switches it, through the scene's quality manager.
#pragma once

#include "ui/HudButton.h"

#include <string>

class BatterySaverScript final : public HudButton {
  QT_COMPONENT(BatterySaverScript)
 public:
  // The saver's state as last read from or written to the settings store.
  bool isBatterySave = false;
  // Alpha of the shown button while the saver is on.
  float muteAlpha = 0.4f;
  // Level setting: keeps the button visible from its first frame.
  bool iPhoneXScreenshotMode = false;
  // Sprite resource names: shown while the saver is off, and while it is on.
  std::string hqIconOn = "HudQualityHigh";
  std::string hqIconOff = "HudQualityLow";

  // "button", "image", "isBatterySave", "muteAlpha", "iPhoneXScreenshotMode", "hqIconOn",
  // "hqIconOff".
  void Fields(engine::FieldVisitor& v) override;
  // Reads the stored state ("battery_save_state", default 0) and finds the control and image.
  void Awake() override;
  // Hidden at once and not interactable, unless iPhoneXScreenshotMode.
  void Start() override;

  // Re-reads the stored state, shows its sprite and fades to muteAlpha (saver on) or 1.
  void FadeIn();
  void FadeOut() { Hide(); }
  // The press: flips the stored state and applies it through the quality manager; a scene
  // without one only stores it (the next scene's manager applies it).
  void ToggleBatterySave();

 private:
  bool ReadStored();
  void ShowSprite(const std::string& name);
};
