// The older next-level button.
#include "ui/NextLevelButtonOLD.h"

#include "engine/World.h"
#include "flow/GameManagerScript.h"

// Logs each press, then passes it to the level controller if one exists.
void NextLevelButtonOLD::NextLevel() {
  GetWorld()->Log("NextLevel");
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->NextLevel();
}
