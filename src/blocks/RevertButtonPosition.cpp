// The revert-button spot marker has no behaviour; this file gives the type its translation unit.
#include "blocks/RevertButtonPosition.h"
