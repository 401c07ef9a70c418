// The second anchor marker has no behaviour; this file gives the type its translation unit.
#include "flow/AnchorY2.h"
