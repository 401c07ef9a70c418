// The store's rating prompt, offered at the start of a level that carries one: each of the three
// prompts is asked at most once per installation (its flag in the preference store stays 1), the
// third only once "level_progress" has reached THIRD_PROMPT_PROGRESS.
#pragma once

#include "engine/Component.h"

#include <string>

class RateAppScript final : public engine::Component {
  QT_COMPONENT(RateAppScript)
 public:
  static constexpr int THIRD_PROMPT_PROGRESS = 90;

  // Level setting: which of the three prompts this level may ask (1, 2 or 3). Any other value
  // asks at every start of the level and stores nothing.
  int showNumber = 1;

  // "showNumber".
  void Fields(engine::FieldVisitor& v) override;

  // Asks the native services for the prompt unless this level's prompt was asked already (or,
  // for the third, the progress is too low), and then stores its flag (saved at once).
  void TryShowRateDialogAndroid();

  // The flag key of a prompt number; empty for a number outside 1 to 3.
  static std::string KeyOf(int showNumber);
};
