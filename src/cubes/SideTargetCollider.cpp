// The target-collider marker has no behaviour; this file gives the type its translation unit.
#include "cubes/SideTargetCollider.h"
