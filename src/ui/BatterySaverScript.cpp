// The battery saver button: the stored saver state shown and switched.
#include "ui/BatterySaverScript.h"

#include "engine/StoreService.h"
#include "engine/World.h"
#include "engine/render/Image.h"
#include "flow/PrefsConfig.h"
#include "flow/QualityManager.h"

void BatterySaverScript::Fields(engine::FieldVisitor& v) {
  HudButton::Fields(v);
  engine::Field(v, "isBatterySave", isBatterySave);
  engine::Field(v, "muteAlpha", muteAlpha);
  engine::Field(v, "iPhoneXScreenshotMode", iPhoneXScreenshotMode);
  engine::Field(v, "hqIconOn", hqIconOn);
  engine::Field(v, "hqIconOff", hqIconOff);
}

bool BatterySaverScript::ReadStored() {
  return GetWorld()->Service<engine::StoreService>().Settings().GetInt(PrefsConfig::BATTERY_SAVE_STATE, 0) == 1;
}

void BatterySaverScript::ShowSprite(const std::string& name) {
  if (engine::Image* img = image.Get()) img->SetSprite(name);
}

void BatterySaverScript::Awake() {
  isBatterySave = ReadStored();
  FindButtonAndImage();
}

void BatterySaverScript::Start() {
  if (iPhoneXScreenshotMode) return;
  SetImageAlpha(0.0f);
  SetInteractable(false);
}

void BatterySaverScript::FadeIn() {
  isBatterySave = ReadStored();
  ShowSprite(isBatterySave ? hqIconOff : hqIconOn);
  Show(isBatterySave ? muteAlpha : 1.0f);
}

void BatterySaverScript::ToggleBatterySave() {
  engine::SettingsStore& settings = GetWorld()->Service<engine::StoreService>().Settings();
  QualityManager* manager = QualityManager::Get();
  if (isBatterySave) {
    settings.SetInt(PrefsConfig::BATTERY_SAVE_STATE, 0);
    isBatterySave = false;
    if (manager) manager->BatterySaveOff();
    FadeImage(1.0f, kFadeTime);
    ShowSprite(hqIconOn);
  } else {
    settings.SetInt(PrefsConfig::BATTERY_SAVE_STATE, 1);
    isBatterySave = true;
    if (manager) manager->BatterySaveOn();
    ShowSprite(hqIconOff);
    FadeImage(muteAlpha, kFadeTime);
  }
}
