// Marker of a line point: no fields, no behaviour.
#include "presentation/LinePointScript.h"
