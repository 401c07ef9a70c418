// The sign-shape marker has no behaviour; this file gives the type its translation unit.
#include "constraints/SignTypeScript.h"
