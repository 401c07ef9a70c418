// The achievement service (none on these platforms).
#include "flow/SteamWorksScript.h"

void SteamWorksScript::UnlockAchievement(const std::string&) {}
