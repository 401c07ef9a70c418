#include "cubes/EdgePartScript.h"

// A marker: no fields and no behaviour of its own.
