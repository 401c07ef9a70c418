// The marker of a HUD button's faded image (its whole behaviour is being found).
#include "ui/InnerImageScript.h"
