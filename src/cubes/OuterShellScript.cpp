#include "cubes/OuterShellScript.h"

// A marker: no fields and no behaviour of its own.
