// The beam-plane marker has no behaviour; this file gives the type its translation unit.
#include "movers/BelkiPlaneScript.h"
