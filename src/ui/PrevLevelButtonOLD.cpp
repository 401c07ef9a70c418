// The older previous-level button.
#include "ui/PrevLevelButtonOLD.h"

#include "flow/GameManagerScript.h"

void PrevLevelButtonOLD::PrevLevel() {
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->PrevLevel();
}
