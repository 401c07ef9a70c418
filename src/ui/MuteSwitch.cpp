// The mute buttons' shared stored switch.
#include "ui/MuteSwitch.h"

#include "engine/StoreService.h"
#include "engine/World.h"

// Awake loads the stored state and ToggleMute flips and saves it; both pass it to the derived
// class through ApplyMute.
void MuteSwitch::Fields(engine::FieldVisitor& v) {
  HudButton::Fields(v);
  engine::Field(v, "isMute", isMute);
  engine::Field(v, "muteAlpha", muteAlpha);
}

void MuteSwitch::Awake() {
  // Only a stored 1 means muted; another value, such as 2, reads as not muted.
  isMute = GetWorld()->Service<engine::StoreService>().Settings().GetInt(StateKey(), 0) == 1;
  ApplyMute(isMute);
  FindButtonAndImage();
}

void MuteSwitch::Start() { HideInstant(); }

void MuteSwitch::ToggleMute() {
  engine::SettingsStore& settings = GetWorld()->Service<engine::StoreService>().Settings();
  isMute = !isMute;
  settings.SetInt(StateKey(), isMute ? 1 : 0);
  ApplyMute(isMute);
  FadeImage(isMute ? muteAlpha : 1.0f, kFadeTime);
}
