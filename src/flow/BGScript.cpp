// The background marker has no behaviour; this file gives the type its translation unit.
#include "flow/BGScript.h"
