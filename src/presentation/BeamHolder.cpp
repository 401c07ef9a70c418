// Marker of a sign's beam node: no fields, no behaviour.
#include "presentation/BeamHolder.h"
