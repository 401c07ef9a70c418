#include "cubes/OuterCornerScript.h"

// A marker: no fields and no behaviour of its own.
