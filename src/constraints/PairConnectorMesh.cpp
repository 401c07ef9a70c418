// Marker of a pair connector's mesh node: no fields, no behaviour.
#include "constraints/PairConnectorMesh.h"
