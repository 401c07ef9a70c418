// The achievement service: the level controller reports the two achievements when "71a" and
// "83a" are solved. These platforms have no achievement service, so the report does nothing.
#pragma once

#include "engine/Component.h"

#include <string>

class SteamWorksScript final : public engine::Component {
  QT_COMPONENT(SteamWorksScript)
 public:
  // Achievement identifiers.
  static constexpr const char* ACHIEVEMENT_1 = "THANKS_FOR_PLAYING";
  static constexpr const char* ACHIEVEMENT_2 = "BONUS";

  // Does nothing here.
  static void UnlockAchievement(const std::string& name);
};
