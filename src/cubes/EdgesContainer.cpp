#include "cubes/EdgesContainer.h"

// A marker: no fields and no behaviour of its own.
