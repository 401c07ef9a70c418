// The rating prompt, asked at most once per flag.
#include "flow/RateAppScript.h"

#include "engine/Application.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/PrefsConfig.h"

void RateAppScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "showNumber", showNumber); }

std::string RateAppScript::KeyOf(int number) {
  switch (number) {
    case 1: return PrefsConfig::RATE_APP_SHOW_1;
    case 2: return PrefsConfig::RATE_APP_SHOW_2;
    case 3: return PrefsConfig::RATE_APP_SHOW_3;
    default: return {};
  }
}

void RateAppScript::TryShowRateDialogAndroid() {
  engine::World& world = *GetWorld();
  engine::PreferenceStore& prefs = world.Service<engine::StoreService>().Prefs();
  if (showNumber == 3 && prefs.GetInt(PrefsConfig::LEVEL_PROGRESS, 0) < THIRD_PROMPT_PROGRESS) return;
  const std::string key = KeyOf(showNumber);
  if (!key.empty() && prefs.GetInt(key, 0) == 1) return;
  world.Service<engine::NativeServices>().RequestRatingPrompt();
  // The preference store saves its whole content on every write.
  if (!key.empty()) prefs.SetInt(key, 1);
}
