// The second connector end has no behaviour; this file gives the type its translation unit.
#include "blocks/MiniKlocekMeshConnectorSecond.h"
