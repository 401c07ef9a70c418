// OuterCornerScript: a marker component, with no fields and no behaviour of its own.
#include "cubes/OuterCornerScript.h"
