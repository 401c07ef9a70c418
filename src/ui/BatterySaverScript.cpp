// The battery saver button's show and hide.
#include "ui/BatterySaverScript.h"

void BatterySaverScript::Fields(engine::FieldVisitor& v) {
  HudButton::Fields(v);
  engine::Field(v, "isBatterySave", isBatterySave);
  engine::Field(v, "muteAlpha", muteAlpha);
  engine::Field(v, "iPhoneXScreenshotMode", iPhoneXScreenshotMode);
}

void BatterySaverScript::Awake() { FindButtonAndImage(); }

void BatterySaverScript::ToggleBatterySave() {
  // The quality manager arrives later: the saver is switched and stored here.
}
