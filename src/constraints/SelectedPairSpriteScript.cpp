// Marker of a sign's highlight sprite: no fields, no behaviour.
#include "constraints/SelectedPairSpriteScript.h"
